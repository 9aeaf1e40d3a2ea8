// Forms on the viewer's widget with real Qt controls, on the offscreen platform, filled in with the
// keyboard and the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "html/layout/form_control.h"
#include "html/viewer/qt/html_pane_widget.h"
#include "html/viewer/qt/page_view_widget.h"
#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_printer.h"

namespace vqx::html::qt {
namespace {

// The paragraphs have no end tags, as each <p> closes the one before. Numbers run from 0, so
// Paragraphs(80) ends with number 79, and n of zero or less gives an empty string.
std::string Paragraphs(int n)
{
    std::string html;
    for (int i = 0; i < n; ++i)
        html += "<p>Paragraph number " + std::to_string(i);
    return html;
}

// One shown pane with a single page in it. The callbacks capture this, so the object must stay
// where it was built.
struct FormWindow {
    HtmlPaneWidget pane;
    std::string page;
    std::vector<std::vector<std::string>> submissions;

    explicit FormWindow(std::string html) : page(std::move(html))
    {
        // Whatever name is asked for, the answer is the same page. The pointer leads into the page
        // member, which must therefore not change while the pane may still read it.
        pane.Pane().OnBufferRequest = [this](FramesView*, const std::string&, const char*& buffer, int32_t& size) {
            buffer = page.data();
            size = static_cast<int32_t>(page.size());
        };
        // Only the name=value pairs are kept, one entry for each submission, so a test can check
        // how often the form was sent as well as the order of its pairs.
        pane.Pane().OnFormSubmit = [this](PageView*, const std::string&, const std::string&, const std::string&,
                                          const std::string&, const base::StringList<>& results) {
            std::vector<std::string> pairs;
            for (size_t i = 0; i < results.Count(); ++i)
                pairs.push_back(results[i]);
            submissions.push_back(pairs);
        };
        pane.Pane().SetDefBackground(platform::kWhite);
        pane.resize(600, 400);
        pane.show();
        // A fatal ASSERT returns from its function and cannot be used in a constructor, so a
        // window that never appears is only recorded as a failure here.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&pane));
        pane.Pane().LoadPage("form.htm");
        Settle();
    }
    // ActiveView() is null when a frame set has several viewers, so these accessors suit pages
    // without frames. A host of another class makes the reference cast throw.
    PageViewWidget& View() { return dynamic_cast<PageViewWidget&>(pane.Pane().ActiveView()->Host()); }
    PageView& Page() { return *pane.Pane().ActiveView(); }
    // grab() paints the view at once, and painting is what moves the controls to their places. The
    // events before it bring the view up to date, and those after it deliver what the painting
    // posted.
    void Settle()
    {
        QApplication::processEvents();
        View().grab();
        QApplication::processEvents();
    }
    // Controls count from 0 in page order; an index past the end throws instead of reading outside
    // the list.
    FormControl& Control(size_t i) { return *Page().Doc().AllControls.at(i); }
    template <typename W>
    W* Widget(size_t i)
    {
        // qobject_cast gives null when the control is of another Qt class; the failure then names
        // the index of the control.
        auto* widget = qobject_cast<W*>(platform::qt::WidgetOf(*Control(i).FocusControl()));
        EXPECT_NE(widget, nullptr) << "control " << i;
        return widget;
    }
};

TEST(FormWidgets, ControlsArePlacedWhereThePagePaintsThemAndSubmitWhatWasTyped)
{
    // The controls stand outside any FORM and still submit together. The names r and R differ only
    // in case, and the second button starts out checked.
    FormWindow w("<p>Search: <input name=q> <input type=checkbox name=c> <input type=radio name=r value=1>"
                 "<input type=radio name=R value=2 checked> <input type=submit name=go value=Find>");
    QLineEdit* edit = w.Widget<QLineEdit>(0);
    // Moved while the surface painted: the widget sits where the engine placed it, in the panel.
    const platform::Rect b = w.Control(0).WinControl->Bounds();
    const platform::Rect panel = w.Page().PanelRect();
    EXPECT_TRUE(edit->isVisible());
    // The control's bounds are relative to the panel, so the panel's corner is added to get the
    // widget's place in its parent.
    EXPECT_EQ(edit->geometry(), QRect(b.left + panel.left, b.top + panel.top, b.Width(), b.Height()));
    EXPECT_GT(b.left, 20);

    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, "hello");
    QTest::mouseClick(w.Widget<QCheckBox>(1), Qt::LeftButton);
    QTest::mouseClick(w.Widget<QRadioButton>(2), Qt::LeftButton);
    // Checking r cleared R, so the names were matched without regard to case and both buttons form
    // one group.
    EXPECT_FALSE(w.Widget<QRadioButton>(3)->isChecked());
    QTest::mouseClick(w.Widget<QPushButton>(4), Qt::LeftButton);
    w.Settle();
    ASSERT_EQ(w.submissions.size(), 1u);
    // A checkbox without a VALUE sends On, and the unchecked radio button sends nothing.
    EXPECT_EQ(w.submissions[0], (std::vector<std::string>{"q=hello", "c=On", "r=1", "go=Find"}));
}

TEST(FormWidgets, EnterInTheOnlyFieldSubmitsAndPasswordsShowStars)
{
    // With maxlength 4 the typed "secret" stops at "secr". The stars are only for display: the
    // submission holds the characters themselves.
    FormWindow w("<form><input type=password name=pw maxlength=4></form>");
    QLineEdit* edit = w.Widget<QLineEdit>(0);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    edit->setFocus();
    QTest::keyClicks(edit, "secret");
    QTest::keyClick(edit, Qt::Key_Return);
    w.Settle();
    ASSERT_EQ(w.submissions.size(), 1u);
    EXPECT_EQ(w.submissions[0], (std::vector<std::string>{"pw=secr"}));
}

// The engine's UTF-8 shows in the controls as its characters (a stray byte of a page never decoded as
// its Windows character), and what the reader types in any script comes back as UTF-8. Only an ASCII
// key reaches the page's key handler: the first byte of a longer character would be a wrong key.
TEST(FormWidgets, ControlsShowAndGiveBackTheTextOfEveryScript)
{
    QWidget surface;
    surface.resize(400, 300);
    surface.show();
    platform::qt::QtControlFactory factory(&surface, [] { return QPoint(); });
    const std::string greek = "\u0395\u03BB\u03BB\u03AC\u03B4\u03B1", russian = "\u0420\u0443\u0441\u0441\u043A\u0438\u0439",
                      chinese = "\u4E2D\u6587", arabic = "\u0645\u0631\u062D\u0628\u0627";
    auto shown = [](const std::string& utf8) { return QString::fromStdString(utf8); };

    auto edit = factory.CreateEdit();
    edit->SetBounds(platform::Rect{0, 0, 200, 24});
    edit->SetVisible(true);
    // Valid UTF-8 and a stray byte share one string, so the fallback has to work byte by byte and
    // leave the Greek intact.
    edit->SetText(greek + " caf\xE9");
    auto* line = qobject_cast<QLineEdit*>(platform::qt::WidgetOf(*edit));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), shown(greek + " caf\u00E9"));
    std::string keys;
    edit->OnKeyPress = [&](platform::EditBox&, char& key) { keys += key; };
    line->clear();
    line->setFocus();
    // Typed as a keyboard of another script types: key events with no key code of their own, only text.
    for (const char* typed : {"a", "\u65E5", "\u672C", " ", "\u03A9", " ", "\U0001D11E"}) {
        QKeyEvent press(QEvent::KeyPress, typed[1] ? 0 : typed[0], Qt::NoModifier, shown(typed));
        QApplication::sendEvent(line, &press);
    }
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(edit->Text(), "a\u65E5\u672C \u03A9 \U0001D11E");
    // The a, the two spaces and Return arrive; the four longer characters leave no key.
    EXPECT_EQ(keys, "a  \r");

    auto memo = factory.CreateMemo();
    // Line ends are CR LF on the engine's side and a single newline inside Qt, so they must be
    // converted both ways.
    memo->SetText(russian + "\r\n" + arabic);
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(platform::qt::WidgetOf(*memo))->toPlainText(), shown(russian + "\n" + arabic));
    EXPECT_EQ(memo->Text(), russian + "\r\n" + arabic);

    auto button = factory.CreateButton();
    button->SetCaption("\u0394\u2192");
    EXPECT_EQ(qobject_cast<QPushButton*>(platform::qt::WidgetOf(*button))->text(), shown("\u0394\u2192"));
    EXPECT_EQ(button->Caption(), "\u0394\u2192");

    auto dropDown = factory.CreateDropDownList();
    dropDown->SetItems({chinese, russian});
    EXPECT_EQ(qobject_cast<QComboBox*>(platform::qt::WidgetOf(*dropDown))->itemText(0), shown(chinese));
    EXPECT_EQ(dropDown->Item(1), russian);
    auto list = factory.CreateListBox();
    list->SetItems({arabic, greek});
    EXPECT_EQ(list->Item(0), arabic);
    EXPECT_EQ(list->Item(1), greek);
}

TEST(FormWidgets, TabReachesAFieldScrolledOutOfViewAndTheViewFollows)
{
    // Eighty paragraphs push the second field well below the 400 pixel high pane.
    FormWindow w("<form><input name=near></form>" + Paragraphs(80) + "<form><input name=far></form>");
    QLineEdit* near = w.Widget<QLineEdit>(0);
    QLineEdit* far = w.Widget<QLineEdit>(1);
    EXPECT_FALSE(far->isVisible());
    near->setFocus();
    w.Settle();
    // Qt's Tab passes over hidden widgets, so the far field must already be shown, though still
    // out of view, before the key is pressed.
    EXPECT_TRUE(far->isVisible());
    QTest::keyClick(near, Qt::Key_Tab);
    w.Settle();
    EXPECT_TRUE(far->hasFocus());
    EXPECT_GT(w.Page().VerticalPosition(), 0);
    // Painted where it now stands, inside the view.
    EXPECT_GE(far->geometry().left(), 0);
    EXPECT_LT(far->geometry().top(), w.View().height());
    EXPECT_GE(far->geometry().top(), 0);
}

TEST(FormWidgets, APrintedFormShowsItsControlsAsPictures)
{
    FormWindow w("<p>Name: <input name=n value=\"Ada Lovelace\"> <input type=submit value=Send>"
                 "<p><select name=s><option>First choice<option selected>Second choice</select>"
                 "<p><textarea name=t>Line one\nLine two</textarea>");
    QTemporaryDir folder;
    const QString file = folder.filePath("form.pdf");
    {
        // QPdfWriter completes the file when it is destroyed, so the block has to end before
        // pdftotext reads it.
        QPdfWriter pdf(file);
        pdf.setResolution(300);
        platform::qt::QtPrinter printer(pdf);
        w.pane.Pane().PrintPages(printer, 1, 9);
    }
    QProcess text;
    // The dash sends the text to standard output. The wait also fails if pdftotext cannot be
    // started.
    text.start("pdftotext", {"-layout", file, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // pdftotext finds only what was drawn as text, so a control printed as a bitmap would fail
    // here.
    for (const char* shown : {"Ada Lovelace", "Send", "Second choice", "Line one", "Line two"})
        EXPECT_TRUE(printed.contains(shown)) << shown << " in\n" << printed.toStdString();
    // Only the selected option of the closed list belongs on paper.
    EXPECT_FALSE(printed.contains("First choice"));
    // The window controls stay on the screen, untouched by printing.
    EXPECT_TRUE(w.Widget<QLineEdit>(0)->isVisible());
}

}  // namespace
}  // namespace vqx::html::qt
