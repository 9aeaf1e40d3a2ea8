// The builder's forms: FORM opens the form that the controls after it join; INPUT, SELECT and
// TEXTAREA become form controls in the section being filled.

#include "base/short_text.h"
#include "html/layout/cell.h"
#include "html/layout/form_control.h"
#include "html/layout/text_section.h"
#include "html/parser/builder.h"

namespace vqx::html {

namespace {

// In characters.
constexpr size_t kMaxOptionText = 80;
constexpr size_t kMaxTextAreaLine = 255;

}  // namespace

void DocumentBuilder::ParseForm()
{
    OpenForm = &TheDocument.FormList.Add(std::make_unique<Form>(TheDocument, &Attributes()));
}

void DocumentBuilder::ParseFormEnd() { OpenForm = nullptr; }

void DocumentBuilder::ParseControl(int level, Symbol sym)
{
    EnsureSection(level);
    FormControl& control = CreateFormControl(sym, TheDocument, OpenForm, Attributes(), CurrentCell);
    if (auto* input = dynamic_cast<ImageInputControl*>(&control)) {
        // The image shows the control and reports clicks on it.
        auto image = std::make_unique<InlineImage>(Attributes());
        image->OwnerCell = CurrentCell;
        image->InputControl = input;
        CurrentSection->AddImageObject(std::move(image));
    } else if (!dynamic_cast<HiddenControl*>(&control)) {
        CurrentSection->AddControlObject(&control);
    }
    if (auto* list = dynamic_cast<ListBoxControl*>(&control))
        ParseSelect(*list);
    else if (auto* area = dynamic_cast<TextAreaControl*>(&control))
        ParseTextArea(*area);
}

void DocumentBuilder::ParseSelect(ListBoxControl& control)
{
    Next();
    std::string optionText, optionValue;
    bool inOption = false, selected = false;
    auto addOption = [&] {
        optionText = std::string(base::TrimSpaces(optionText));
        if (optionText.empty())
            return false;
        if (inOption)
            control.AddOption(optionText, optionValue, selected);
        return true;
    };
    while (Sym() != symSelectEnd && Sym() != symEof) {
        if (Sym() == symText) {
            if (inOption)
                base::AppendCut(optionText, lexer_.TokenText(), kMaxOptionText);
        } else if (Sym() == symOption || Sym() == symOptionEnd) {
            // An option without text adds nothing; its VALUE stays for the next option without one.
            if (addOption()) {
                optionText.clear();
                optionValue.clear();
                selected = false;
            }
            inOption = Sym() == symOption;
            if (Sym() == symOption) {
                selected = Attributes().Find(symSelected) != nullptr;
                if (const Attribute* value = Attributes().Find(symValue))
                    optionValue = base::FirstChars(value->Text, kMaxOptionText);
            }
        }
        Next();
    }
    if (inOption)
        addOption();
    control.ResetToInitial();
}

void DocumentBuilder::ParseTextArea(TextAreaControl& control)
{
    lexer_.NextTextAreaSymbol();
    std::string line;
    while (Sym() != symTextareaEnd && Sym() != symEof) {
        if (Sym() == symEol) {
            control.AddInitialLine(line);
            line.clear();
        } else {
            base::AppendCut(line, lexer_.TokenText(), kMaxTextAreaLine);
        }
        lexer_.NextTextAreaSymbol();
    }
    // The end tag's name was read; the rest of it, up to its ">", goes.
    while (lexer_.CurChar() != '>' && static_cast<uint8_t>(lexer_.CurChar()) != Lexer::kEndMarker)
        lexer_.NextChar();
    if (lexer_.CurChar() == '>')
        lexer_.NextChar();
    if (!line.empty())
        control.AddInitialLine(line);
    control.ResetToInitial();
}

}  // namespace vqx::html
