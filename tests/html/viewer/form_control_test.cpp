// Forms filled in and submitted as a reader would, on controls that keep their state without a window.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "html/layout/form_control.h"
#include "html/layout/text_section.h"
#include "platform/testing/fake_printer.h"
#include "platform/windowless_controls.h"
#include "viewer_fixture.h"

namespace vqx::html::testing {
namespace {

// Loads small pages and a few real ones into a page view on a fake host, works their form
// controls, and checks what is submitted, where the controls stand and what is printed. A FormPage
// records submissions and clicks through the view's callbacks. A submission is only posted at
// first, so its record appears once the host's waiting messages have been handled; tests call
// DeliverMessages or LastResults before they look. Controls are picked by their index in the
// document's AllControls, which runs through all forms in document order and counts hidden fields
// and buttons too.
struct Submission {
    std::string action, target, encType, method;
    std::vector<std::string> results;
};

// The engine's pictures stand in for the images of image inputs, so that they are drawn and clicked.
struct WithPictures : ViewerServices {
    ImageResources images{nullptr};
    DocumentServices Services()
    {
        // Takes the base's services and replaces the images alone. The pointer leads into this
        // object, so the object has to outlive a view that was given the result.
        DocumentServices services = ViewerServices::Services();
        services.Images = &images;
        return services;
    }
};

// The images live in the base, which is built before the view and destroyed after it, so the
// pointer from Services stays good for the view's whole life. The host stands before the view for
// the same reason, since the view's constructor takes it.
struct FormPage : WithPictures {
    platform::testing::FakeViewHost host{platform::Size{400, 300}};
    PageView view{host, Services()};
    std::vector<Submission> submissions;
    std::vector<std::string> clicks;

    // Paints once after loading, because painting is what places the controls; tests can then look
    // at Placed and the bounds straight away.
    void Load(const std::string& html)
    {
        view.LoadHtmlBuffer(html.data(), static_cast<int32_t>(html.size()));
        Paint();
    }
    // The rectangle has the size given to the host above; change both together.
    void Paint() { view.Paint(screen, platform::Rect{0, 0, 400, 300}); }
    void Click(int x, int y)
    {
        view.MouseDown(Viewer::At(x, y, true));
        view.MouseUp(Viewer::At(x, y));
    }

    FormPage()
    {
        // The view takes up the host's size before a page is loaded, so that the layout has a
        // width to work with.
        view.Resized();
        // The callbacks capture this, so a FormPage must stay where it was built and not be copied
        // or moved.
        view.SetOnFormSubmit([this](PageView*, const std::string& action, const std::string& target,
                                    const std::string& encType, const std::string& method,
                                    const base::StringList<>& results) {
            // The pairs are copied into a plain vector, which a test can compare after the
            // callback has returned.
            Submission s{action, target, encType, method, {}};
            for (size_t i = 0; i < results.Count(); ++i)
                s.results.push_back(results[i]);
            submissions.push_back(s);
        });
        // Each click as the clicked control's name and its ONCLICK text.
        view.SetOnObjectClick([this](PageView* sender, FormControl* control, const std::string& onClick) {
            EXPECT_EQ(sender, &view);
            clicks.push_back(control->Name + ":" + onClick);
        });
    }
    // Submissions arrive through the view's posted message, as a window delivers it.
    void DeliverMessages()
    {
        // Goes on until the host has nothing left, so a message posted while another is handled is
        // delivered as well. The loop tests whether there is a message, not its number, so a
        // message 0 would not end it.
        while (std::optional<int> message = host.TakeMessage())
            view.HandleMessage(*message);
    }
    std::vector<std::string> LastResults()
    {
        DeliverMessages();
        return submissions.empty() ? std::vector<std::string>{{"<none>"}} : submissions.back().results;
    }
    // Both the index and the control must exist: at() throws for an index past the end.
    FormControl& Control(size_t i) { return *view.Doc().AllControls.at(i); }
    template <typename T>
    T& Win(size_t i)
    {
        // T has to be the kind of control the page made at that index. Any other kind casts to
        // null and is reported with the index.
        auto* control = dynamic_cast<T*>(Control(i).FocusControl());
        EXPECT_NE(control, nullptr) << "control " << i;
        return *control;
    }
    // Submits the control's form as its submit button would, without a button.
    std::vector<std::string> SubmitForm(size_t i)
    {
        // Any control of a form serves to name it: index 0 and index 2 give the same submission if
        // both stand in the first form.
        Control(i).Form->Submit("");
        return LastResults();
    }
};

using Results = std::vector<std::string>;

TEST(FormSubmission, TheFieldsComeInDocumentOrderAndTheButtonLast)
{
    FormPage page;
    page.Load("<form action=find.htm method=post target=right enctype=text/plain>"
              "<input name=q value=old><input type=checkbox name=c checked><input type=hidden name=h value=1>"
              "<input type=submit name=go value=Search></form>");
    // The indexes are 0 for the edit, 1 for the check box, 2 for the hidden field and 3 for the
    // button; the hidden field takes a number though nothing of it shows.
    page.Win<platform::WindowlessEdit>(0).SetText("hello");
    page.Win<platform::WindowlessButton>(3).Click();
    // The click has only posted a message so far; without this call submissions would still be
    // empty.
    page.DeliverMessages();
    ASSERT_EQ(page.submissions.size(), 1u);
    const Submission& s = page.submissions[0];
    EXPECT_EQ(s.action, "find.htm");
    EXPECT_EQ(s.method, "post");
    EXPECT_EQ(s.target, "right");
    EXPECT_EQ(s.encType, "text/plain");
    EXPECT_EQ(s.results, (Results{"q=hello", "c=On", "h=1", "go=Search"}));
}

TEST(FormSubmission, AButtonWithoutNameAddsNothingAndTheMethodDefaultsToGet)
{
    FormPage page;
    page.Load("<form><input name=a value=1><input type=submit></form>");
    // A submit button without VALUE gets a caption of its own, but lacking a name it still adds no
    // pair.
    EXPECT_EQ(page.Control(1).Value, "Submit");
    page.Win<platform::WindowlessButton>(1).Click();
    EXPECT_EQ(page.LastResults(), (Results{"a=1"}));
    // The default is spelled Get, while a METHOD written in the page arrives as it stands there,
    // like post in the test before.
    EXPECT_EQ(page.submissions[0].method, "Get");
    EXPECT_EQ(page.submissions[0].action, "");
}

TEST(FormSubmission, NothingIsPostedWithoutAHandler)
{
    // A plain Viewer is used because FormPage's constructor sets a submit handler.
    Viewer page;
    page.Load("<form><input name=a><input type=submit></form>");
    // AllControls[1] is the button. The cast to a reference throws if the control is of another
    // kind, so the test cannot pass by clicking nothing.
    dynamic_cast<platform::WindowlessButton&>(*page.view.Doc().AllControls[1]->WinControl).Click();
    // Looks at the host's queue itself: the submission is dropped before posting, not when a
    // message is handled.
    EXPECT_TRUE(page.host.posted.empty());
}

TEST(FormSubmission, EnterSubmitsOnlyAFormWithOneVisibleField)
{
    struct Case {
        const char* html;
        size_t typedInto;
        bool submits;
    };
    const Case cases[] = {
        {"<form><input name=q></form>", 0, true},
        // Hidden fields do not count.
        {"<form><input type=hidden name=h value=1><input name=q></form>", 1, true},
        {"<form><input name=q><input name=r></form>", 0, false},
        {"<form><input name=q><input type=submit></form>", 0, false},
        // A text area takes Enter as a line break, even alone in its form.
        {"<form><textarea name=t></textarea></form>", 0, false},
    };
    // Each case gets a new page, so its count of submissions starts at zero.
    for (const Case& c : cases) {
        FormPage page;
        page.Load(c.html);
        // The text area's control is not a WindowlessEdit, so the cast gives null and the key goes
        // straight to the form's EditKeyPress instead.
        if (auto* edit = dynamic_cast<platform::WindowlessEdit*>(page.Control(c.typedInto).WinControl.get()))
            edit->Type("ab\r");
        else
        {
            // 13 is the carriage return, the same character as the \r that ends the typed text
            // above.
            char enter = 13;
            page.Control(c.typedInto).Form->EditKeyPress(page.Control(c.typedInto), enter);
        }
        page.DeliverMessages();
        EXPECT_EQ(page.submissions.size(), c.submits ? 1u : 0u) << c.html;
        if (c.submits) {
            // Only the last pair is compared, as the second case has h=1 before it. The Enter
            // itself does not become part of the text: typing ab and Enter gives q=ab.
            EXPECT_EQ(page.submissions[0].results.back(), "q=ab") << c.html;
        }
    }
}

TEST(FormSubmission, ACheckBoxWithoutValueSubmitsOnAndNothingWhenClear)
{
    FormPage page;
    page.Load("<form><input type=checkbox name=a><input type=checkbox name=b value=yes checked onclick=hit></form>");
    // Box a is clear and leaves no trace, not even an empty pair; box b is checked and gives its
    // own VALUE.
    EXPECT_EQ(page.SubmitForm(0), (Results{"b=yes"}));
    // The two clicks swap the states: a becomes checked and, without a VALUE, gives On, while b is
    // cleared and disappears.
    page.Win<platform::WindowlessCheckBox>(0).Click();
    page.Win<platform::WindowlessCheckBox>(1).Click();
    EXPECT_EQ(page.SubmitForm(0), (Results{"a=On"}));
    // A click is reported for a control without ONCLICK too, with nothing after the colon.
    // Submitting adds no entry here.
    EXPECT_EQ(page.clicks, (Results{"a:", "b:hit"}));
}

TEST(FormSubmission, RadioButtonsOfOneNameExcludeEachOtherWhateverTheirCase)
{
    FormPage page;
    page.Load("<form><input type=radio name=Size value=s checked><input type=radio name=SIZE value=m>"
              "<input type=radio name=other value=o checked></form>"
              "<form><input type=radio name=size value=x checked></form>");
    // The button called other is checked beside Size, so exclusion works by name and not over the
    // whole form.
    EXPECT_EQ(page.SubmitForm(0), (Results{"Size=s", "other=o"}));
    // Size and SIZE are one group, so choosing the second clears the first, but each is submitted
    // in its own spelling: Size=s turns into SIZE=m.
    page.Win<platform::WindowlessRadioButton>(1).Click();
    EXPECT_EQ(page.SubmitForm(0), (Results{"SIZE=m", "other=o"}));
    // Another form's button of that name is left alone.
    EXPECT_EQ(page.SubmitForm(3), (Results{"size=x"}));
}

TEST(FormSubmission, ATextAreaGivesOnePairPerLine)
{
    FormPage page;
    page.Load("<form><textarea name=t rows=3 cols=10>\none <b>two</b>\n&lt;three&gt;</textarea>after</form>");
    // ROWS and COLS are kept on the engine's control, while the text lies in the platform's memo,
    // reached through Win below.
    auto& area = dynamic_cast<TextAreaControl&>(page.Control(0));
    EXPECT_EQ(area.Rows, 3);
    EXPECT_EQ(area.Cols, 10);
    // The line end right after the tag gives an empty first line; tags inside are text.
    EXPECT_EQ(page.SubmitForm(0), (Results{"t=", "t=one <b>two</b>", "t=<three>"}));
    // A carriage return with a line feed counts as one line end: two pairs come out, with no empty
    // one between them and no stray character in a.
    page.Win<platform::WindowlessMemo>(0).SetText("a\r\nb");
    EXPECT_EQ(page.SubmitForm(0), (Results{"t=a", "t=b"}));
    // The text after the end tag is the page's again.
    EXPECT_GE(page.view.Doc().FindText(0, "after", true), 0);
}

TEST(FormSubmission, ATextAreaWrapsOnlyForSoftOrHard)
{
    // HARD in capitals shows that the value is matched whatever its case. Without the attribute
    // the text area behaves as with off.
    const std::pair<const char*, bool> cases[] = {
        {"<textarea wrap=soft></textarea>", true},
        {"<textarea wrap=HARD></textarea>", true},
        {"<textarea wrap=off></textarea>", false},
        {"<textarea></textarea>", false},
    };
    for (const auto& [html, wraps] : cases) {
        FormPage page;
        page.Load(html);
        EXPECT_EQ(page.Win<platform::WindowlessMemo>(0).WordWrap(), wraps) << html;
    }
}

TEST(FormSubmission, AnImageInputGivesTheClickedPointOnce)
{
    FormPage page;
    page.Load("<form><input name=q value=v><input type=image name=pt src=none.gif width=40 height=30></form>");
    auto& section = dynamic_cast<TextSection&>(page.view.Doc()[0]);
    // An image input appears twice: as a control of the form and as an inline image of the text
    // section, whose InputControl leads back to the control.
    ASSERT_EQ(section.Images.Count(), 1u);
    const InlineImage& image = section.Images[0];
    ASSERT_NE(image.InputControl, nullptr);
    // The image's corner in client coordinates, then 7 right and 3 down.
    const int x = page.view.PanelRect().left + image.DrawX + 7;
    // DrawY counts from the top of the document, so the scroll position is taken off before the
    // panel's offset is added. DrawX needs only the panel's offset.
    const int y = page.view.PanelRect().top + static_cast<int>(image.DrawY - page.view.Doc().ScrollY) + 3;
    // The pointer is moved onto the image before the press, as a real mouse would be. What is
    // submitted is the offset from the image's corner, 7 and 3, and not the client position.
    page.view.MouseMove(Viewer::At(x, y));
    page.Click(x, y);
    EXPECT_EQ(page.LastResults(), (Results{"q=v", "pt.x=7", "pt.y=3"}));
    // The next submission without a click has no point.
    EXPECT_EQ(page.SubmitForm(0), (Results{"q=v"}));
}

TEST(FormSubmission, AnImageInputWithoutNameGivesBareCoordinates)
{
    FormPage page;
    page.Load("<form><input type=image src=none.gif width=20 height=20></form>");
    auto& input = dynamic_cast<ImageInputControl&>(page.Control(0));
    // Sets the point by hand and submits directly, so neither layout nor mouse handling plays a
    // part. A name would stand before the coordinate with a dot, as in pt.x; without one only x
    // and y remain.
    input.HoverX = 2;
    input.HoverY = 5;
    input.ClickSubmit();
    EXPECT_EQ(page.LastResults(), (Results{"x=2", "y=5"}));
}

TEST(FormSubmission, ASelectIsAListBoxOnlyWithMultipleOrMoreThanOneRow)
{
    std::string twenty;
    // Twenty options are more than any row count expected below, so the number of options does not
    // limit the rows in those cases.
    for (int i = 0; i < 20; ++i)
        twenty += "<option>item " + std::to_string(i);
    struct Case {
        std::string html;
        bool listBox;
        int rows;  // after layout; -1 for a drop-down list
    };
    // MULTIPLE without SIZE shows 8 of the twenty rows but only 2 when there are just two options.
    // SIZE=3 makes a list box even without MULTIPLE, and SIZE=1 stays a drop-down list.
    const Case cases[] = {
        {"<select multiple name=s>" + twenty + "</select>", true, 8},
        {"<select name=s>" + twenty + "</select>", false, -1},
        {"<select size=3 name=s>" + twenty + "</select>", true, 3},
        {"<select size=1 name=s>" + twenty + "</select>", false, -1},
        {"<select multiple name=s><option>one<option>two</select>", true, 2},
    };
    for (const Case& c : cases) {
        FormPage page;
        page.Load("<form>" + c.html + "</form>");
        auto* list = dynamic_cast<ListBoxControl*>(&page.Control(0));
        ASSERT_NE(list, nullptr);
        // The first cast succeeds for both kinds, since a ComboControl is a ListBoxControl too;
        // only this second cast tells them apart.
        const bool isCombo = dynamic_cast<ComboControl*>(list) != nullptr;
        EXPECT_EQ(!isCombo, c.listBox) << c.html;
        if (!isCombo) {
            EXPECT_EQ(list->VisibleRows, c.rows) << c.html;
            // The rows fit: 8 rows of the 10-point fixed-pitch face's line.
            EXPECT_GT(list->Height(), list->VisibleRows * 10) << c.html;
        }
    }
}

TEST(FormSubmission, SelectOptionsGiveTheirValueOrElseTheirText)
{
    FormPage page;
    // The second option of many has neither VALUE nor SELECTED and so gives no pair, while the two
    // selected ones give one pair each under the same name.
    page.Load("<form><select name=one><option value=a>Alpha<option selected>Beta<option>Gamma</select>"
              "<select name=many multiple><option value=1 selected>x<option>y<option selected value=3>z</select>"
              "<select name=none><option value=lost><option>first</select></form>");
    // One current item each in a single list: the last selected one, else the first; an empty
    // option's VALUE passes on to the next option without one.
    EXPECT_EQ(page.SubmitForm(0), (Results{"one=Beta", "many=1", "many=3", "none=lost"}));
    auto& many = dynamic_cast<ListBoxControl&>(page.Control(1));
    EXPECT_EQ(many.Options.Count(), 3u);
    EXPECT_EQ(many.LongestText, 3);
}

TEST(FormSubmission, ResetPutsEveryControlBackToWhatThePageSaid)
{
    FormPage page;
    page.Load("<form><input name=e value=start><input type=checkbox name=c checked>"
              "<input type=radio name=r value=1 checked><input type=radio name=r value=2>"
              "<select name=s><option>a<option selected>b</select>"
              "<select name=m multiple><option selected>x<option>y</select>"
              "<textarea name=t>one\ntwo</textarea><input type=reset></form>");
    // The first submission records the state the page asked for, and serves again as the expected
    // result after the reset.
    const Results initial = page.SubmitForm(0);
    EXPECT_EQ(initial, (Results{"e=start", "c=On", "r=1", "s=b", "m=x", "t=one", "t=two"}));

    page.Win<platform::WindowlessEdit>(0).SetText("changed");
    page.Win<platform::WindowlessCheckBox>(1).Click();
    page.Win<platform::WindowlessRadioButton>(3).Click();
    // Index 0 is the option a, while the page had selected b.
    page.Win<platform::WindowlessDropDownList>(4).SetCurrentIndex(0);
    // In a list with MULTIPLE, selecting y does not clear x, so both entries are set one by one.
    page.Win<platform::WindowlessListBox>(5).SetSelected(0, false);
    page.Win<platform::WindowlessListBox>(5).SetSelected(1, true);
    page.Win<platform::WindowlessMemo>(6).SetText("other");
    // The box c was cleared by its click, so its pair is missing and not empty.
    EXPECT_EQ(page.SubmitForm(0), (Results{"e=changed", "r=2", "s=a", "m=y", "t=other"}));

    // The reset must undo every kind of change made above: typed text, a cleared box, another
    // radio button, both kinds of list and the text area.
    page.Win<platform::WindowlessButton>(7).Click();
    EXPECT_EQ(page.SubmitForm(0), initial);
    EXPECT_EQ(page.Control(7).Value, "Reset");
}

TEST(FormBuilding, ControlsOutsideAnyFormShareOneFormUntilTheNextFormEnd)
{
    Viewer page;
    // a and b stand before any FORM and share one form made for them. The page's own form comes
    // second and stays empty, and c, after its end tag, needs a third.
    page.Load("<input name=a><input name=b><form action=x></form><input name=c>");
    const Document& doc = page.view.Doc();
    ASSERT_EQ(doc.FormList.Count(), 3u);
    EXPECT_EQ(doc.FormList[0].FormControls.Count(), 2u);
    EXPECT_EQ(doc.FormList[1].Action, "x");
    EXPECT_EQ(doc.FormList[1].FormControls.Count(), 0u);
    EXPECT_EQ(doc.FormList[2].FormControls.Count(), 1u);
    EXPECT_EQ(doc.FormList[2].Action, "");
}

TEST(FormBuilding, EditsTakeTheirSizeMaxLengthAndPasswordEcho)
{
    FormPage page;
    // An unknown TYPE falls back to a plain text field, as the second input shows.
    page.Load("<input name=a size=10 maxlength=3 type=password><input name=b type=weird>");
    auto& edit = page.Win<platform::WindowlessEdit>(0);
    EXPECT_TRUE(edit.Password());
    // Typing stops taking characters at MAXLENGTH: of the six keys the first three remain.
    edit.Type("abcdef");
    EXPECT_EQ(edit.Text(), "abc");
    // The fixed-metric canvas's "A" at 10 points, times the columns, plus 5.
    platform::testing::FixedMetricCanvas canvas;
    // Measures with the edit's own font, so the expected width follows whatever font the control
    // was given.
    canvas.SetFont(edit.GetFont());
    const int a = canvas.TextExtent("A").width;
    EXPECT_EQ(page.Control(0).Width(), a * 10 + 5);
    // Without SIZE the field is 20 columns wide.
    EXPECT_EQ(page.Control(1).Width(), a * 20 + 5);
    EXPECT_FALSE(page.Win<platform::WindowlessEdit>(1).Password());
}

TEST(FormPlacement, ControlsStandInTheLineAndHideWhenScrolledAway)
{
    FormPage page;
    // Sixty paragraphs push the last form well below the 300 pixels of the view.
    page.Load("<form>Name <input name=n> and <input type=checkbox name=c></form>" + Paragraphs(60) +
              "<form><input name=far></form>");
    FormControl& edit = page.Control(0);
    FormControl& box = page.Control(1);
    FormControl& far = page.Control(2);
    EXPECT_TRUE(edit.Placed);
    EXPECT_TRUE(edit.WinControl->Visible());
    // "Name " before it: the edit starts right of the text.
    EXPECT_GT(edit.WinControl->Bounds().left, 10 + 4 * 8);
    // The check box stands on the baseline, the edit on the line bottom: the box's bottom is higher.
    EXPECT_LT(box.WinControl->Bounds().bottom, edit.WinControl->Bounds().bottom);
    EXPECT_FALSE(far.Placed);
    EXPECT_FALSE(far.WinControl->Visible());

    // At the bar's maximum the end of the page shows, so the two forms change roles: far is placed
    // and the first form is put away.
    page.view.SetVerticalPosition(page.view.VerticalBar().maximum);
    page.Paint();
    EXPECT_TRUE(far.Placed);
    EXPECT_TRUE(far.WinControl->Visible());
    EXPECT_FALSE(edit.Placed);
    EXPECT_FALSE(edit.WinControl->Visible());
}

TEST(FormPlacement, TabReachesAControlScrolledOutOfViewAndBringsItBack)
{
    FormPage page;
    page.Load("<form><input name=near></form>" + Paragraphs(60) + "<form><input name=far></form>");
    FormControl& near = page.Control(0);
    FormControl& far = page.Control(1);
    // The focus is what makes the difference from the test before, where a control out of view is
    // hidden. A hidden control could not be reached by Tab.
    near.WinControl->SetFocus();
    // With the focus among the page's controls, the unplaced ones wait visible far to the left.
    EXPECT_TRUE(far.WinControl->Visible());
    EXPECT_EQ(far.WinControl->Bounds().left, -4000);
    EXPECT_EQ(page.view.VerticalPosition(), 0);

    far.WinControl->SetFocus();
    // The viewer scrolls the focused control into the middle of the view.
    EXPECT_GT(page.view.VerticalPosition(), 0);
    // The scroll position counts in steps of 16, while LineTop is measured in the document's own
    // units: position 50 would mean a top of 800.
    const int32_t top = page.view.VerticalPosition() * 16;
    EXPECT_GE(far.LineTop, top);
    EXPECT_LE(far.LineTop, top + page.view.PanelRect().Height());
    // Scrolling alone does not move the controls; the next painting places far and sends near to
    // the left, still visible because the focus is within the page.
    page.Paint();
    EXPECT_TRUE(far.Placed);
    EXPECT_GE(far.WinControl->Bounds().left, 0);
    EXPECT_EQ(near.WinControl->Bounds().left, -4000);
}

TEST(FormPlacement, ARadioButtonTakesTheBackgroundOfItsCell)
{
    FormPage page;
    // The first button stands directly on the green body and takes its colour; the second takes
    // the blue of its cell, not the body's green.
    page.Load("<body bgcolor=#00ff00><input type=radio name=a>"
              "<table><tr><td bgcolor=#0000ff><input type=radio name=b></td></tr></table>");
    EXPECT_EQ(page.Win<platform::WindowlessRadioButton>(0).PanelColor(), platform::Color::Rgb(0, 255, 0));
    EXPECT_EQ(page.Win<platform::WindowlessRadioButton>(1).PanelColor(), platform::Color::Rgb(0, 0, 255));
}

// Pages written by others, as they come.
TEST(FormPages, ASearchFormOfARealPageSubmitsItsHiddenFieldsTypedWordsAndChoice)
{
    FormPage page;
    page.view.LoadHtmlFile(std::string(VQX_SOURCE_DIR) + "/tests/data/html/htdig-doc/main.html");
    page.Paint();
    const Document& doc = page.view.Doc();
    ASSERT_EQ(doc.AllControls.size(), 5u);
    EXPECT_EQ(doc.AllControls[0]->Form->Action, "http://cgi.htdig.org/cgi-bin/htsearch");
    // Five controls but only three visible: hidden fields are not counted.
    EXPECT_EQ(doc.AllControls[0]->Form->VisibleControlCount, 3);
    // The form lies below the first screen; focusing its field brings it in.
    doc.AllControls[2]->FocusControl()->SetFocus();
    page.Paint();
    for (FormControl* control : doc.AllControls) {
        // Controls without a platform control have nothing to place, so they are passed over.
        if (control->HasPlatformControl()) {
            EXPECT_TRUE(control->Placed) << control->Name;
        }
    }
    page.Win<platform::WindowlessEdit>(2).SetText("install");
    page.Win<platform::WindowlessButton>(4).Click();
    // An OPTION with an empty VALUE submits its text.
    EXPECT_EQ(page.LastResults(), (Results{"config=htdig", "method=and", "words=install", "restrict=Everything"}));
    EXPECT_EQ(page.submissions[0].method, "post");
}

TEST(FormPages, RadioButtonsOutsideAnyFormOfARealPageFormOneFormWithTheirInitialChoices)
{
    FormPage page;
    page.view.LoadHtmlFile(std::string(VQX_SOURCE_DIR) + "/tests/data/html/analog-doc/lang-forms/lang/frform.html");
    page.Paint();
    const Document& doc = page.view.Doc();
    ASSERT_GE(doc.AllControls.size(), 40u);
    const Results pairs = page.SubmitForm(0);
    // Looks for single pairs in any position, as the page has far more of them than are listed
    // here.
    for (const char* pair : {"GENERAL=ON", "MONTHLY=ON", "WEEKLY=OFF", "DAILYSUM=ON"})
        EXPECT_NE(std::find(pairs.begin(), pairs.end(), pair), pairs.end()) << pair;
    // Counts the pairs that begin with WEEKLY=. Exactly one means that the group gave its checked
    // button alone, which finding WEEKLY=OFF above would not prove.
    EXPECT_EQ(std::count_if(pairs.begin(), pairs.end(), [](const std::string& p) { return p.rfind("WEEKLY=", 0) == 0; }), 1);
}

TEST(FormPages, AnUnterminatedSelectOfARealPageTakesTheOptionsUpToTheNextSelectEnd)
{
    FormPage page;
    page.view.LoadHtmlFile(std::string(VQX_SOURCE_DIR) + "/tests/data/html/lynx-test/bad-html.html");
    page.Paint();
    const Document& doc = page.view.Doc();
    ASSERT_EQ(doc.AllControls.size(), 5u);
    // The open SELECT has become one drop-down list, the page's last control, with six options in
    // it.
    auto& select = dynamic_cast<ComboControl&>(page.Control(4));
    EXPECT_EQ(select.Options.Count(), 6u);
    auto& percent = dynamic_cast<TextAreaControl&>(page.Control(1));
    EXPECT_EQ(percent.Cols, 50);
    // The empty first pair of each text area fits the rule that a line end right after the tag
    // gives an empty line, and the BUTTON tags inside stay text.
    EXPECT_EQ(page.SubmitForm(0), (Results{"50cols=", "50cols=This is not empty.", "50percent=",
                                           "50percent=This seems to have a button.",
                                           "50percent=<button>Button 1</button>"}));
}

TEST(FormPrinting, ControlsPrintTheirStateAndLeaveTheScreenAlone)
{
    FormPage page;
    page.Load("<form><input name=n value=Ada><input type=password name=p value=secret>"
              "<input type=submit value=Send><select name=s><option>one<option selected>two</select>"
              "<textarea name=t>first\nsecond</textarea></form>" +
              Paragraphs(100) + "<form><input name=far value=bottom></form>");
    FormControl& far = page.Control(5);
    // Remembered before printing, because the printed pages are laid out anew for another size and
    // could shift the control's line.
    const int32_t lineTop = far.LineTop;
    ASSERT_FALSE(far.Placed);
    platform::testing::FakePrinter printer{{800, 1000}, 96};
    // 99 is far more pages than the text fills, so the last form, with its value bottom, is
    // printed too.
    page.view.Print(printer, 1, 99);
    std::vector<std::string> printed;
    // Joins the texts of all pages, since it does not matter here on which page a control falls.
    for (const auto& texts : printer.pages)
        printed.insert(printed.end(), texts.begin(), texts.end());
    // Compares whole printed texts, not parts of them, so has("one") is not met by a longer text
    // that contains those letters.
    auto has = [&](const std::string& text) { return std::find(printed.begin(), printed.end(), text) != printed.end(); };
    // The six stars stand for the six letters of secret, and of the list only the selected option,
    // two, is printed.
    for (const char* shown : {"Ada", "******", "Send", "two", "first", "second", "bottom"})
        EXPECT_TRUE(has(shown)) << shown;
    EXPECT_FALSE(has("secret"));
    EXPECT_FALSE(has("one"));
    // The printed copy shares the controls but moves none of them.
    EXPECT_EQ(far.LineTop, lineTop);
    EXPECT_FALSE(far.Placed);
    EXPECT_FALSE(far.WinControl->Visible());
}

}  // namespace
}  // namespace vqx::html::testing
