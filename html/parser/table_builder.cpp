// The builder's table routine: TABLE, its rows, cells and caption. Each cell's content is read by the
// block routines into the cell's own list, with the fonts, styles and justification of the table's
// surroundings restored at every cell, so that a tag left open in one cell does not leak into the next.
#include <memory>

#include "base/short_text.h"
#include "html/layout/table.h"
#include "html/layout/text_section.h"
#include "html/parser/builder.h"

namespace vqx::html {

namespace {

const SymbolSet kTableCellSet = [] {
    SymbolSet set;
    for (Symbol s : {symTableEnd, symTd, symTdEnd, symTr, symTrEnd, symTh, symThEnd, symCaption, symCaptionEnd})
        set.set(s);
    return set;
}();

// VALIGN as a cell's vertical alignment; fallback when it is absent or unknown.
uint8_t VerticalAlignmentOf(const AttributeList& attributes, uint8_t fallback)
{
    const Attribute* valign = attributes.Find(symValign);
    if (!valign)
        return fallback;
    std::string value = base::AsciiLower(valign->Text);
    if (value == "top" || value == "baseline")
        return 0;
    if (value == "middle")
        return 1;
    if (value == "bottom")
        return 2;
    return fallback;
}

}  // namespace

// What one ParseTable keeps while it reads the table's tags.
struct DocumentBuilder::TableState {
    std::unique_ptr<Table> table;
    std::unique_ptr<TableRow> row;
    // The cell being filled; it joins the row when it is finished.
    std::unique_ptr<TableCell> cell;
    uint8_t rowAlign = 0;
    uint8_t rowVAlign = 1;
};

void DocumentBuilder::FinishCell(TableState& state)
{
    if (CurrentCell) {
        FlushSection();
        if (state.cell && CurrentCell == state.cell->Content.get()) {
            if (!state.row)
                state.row = std::make_unique<TableRow>();
            state.row->Add(std::move(state.cell));
        }
    }
    state.cell.reset();
    CurrentCell = nullptr;
}

void DocumentBuilder::RestoreTableFonts(int savedFontCount, platform::FontStyles savedStyle)
{
    if (InLink)
        EndLink();
    while (OpenFontCount() > savedFontCount)
        PopFont();
    StyleFlags = savedStyle;
}

void DocumentBuilder::ParseTable(int level)
{
    // Past the nesting limit a TABLE opens nothing: its rows and cells join the table around it.
    if (AtNestingLimit()) {
        Next();
        return;
    }
    NestingScope nested(*this);
    if (InLink)
        EndLink();
    const int savedFontCount = OpenFontCount();
    FlushSection();
    Cell* const outerCell = CurrentCell;
    const uint8_t savedJustify = Justify;
    const platform::FontStyles savedStyle = StyleFlags;
    CurrentCell = nullptr;

    TableState state;
    state.table = std::make_unique<Table>(&TheDocument, Attributes(), Justify, outerCell, static_cast<int16_t>(level));
    state.table->TagLine = lexer_.TagLine();
    state.table->TagColumn = lexer_.TagColumn();
    // Whatever ends the page (its end, or a comment left open), the table keeps the rows finished so far
    // and takes its place in the cell around it; the cell being filled goes.
    auto close = [&](bool atEnd) {
        if (InLink)
            EndLink();
        while (OpenFontCount() > savedFontCount)
            PopFont();
        if (atEnd) {
            CurrentSection.reset();
            state.cell.reset();
            CurrentCell = nullptr;
        } else {
            FinishCell(state);
        }
        if (state.row)
            state.table->Rows.Add(std::move(state.row));
        CurrentCell = outerCell;
        if (CurrentCell)
            AddToCell(std::move(state.table));
        StyleFlags = savedStyle;
        Justify = savedJustify;
    };
    try {
        Next();

        while (Sym() != symTableEnd && Sym() != symEof) {
            switch (Symbol sym = Sym()) {
            case symTd:
            case symTh: {
                RestoreTableFonts(savedFontCount, savedStyle);
                if (!state.row) {
                    state.row = std::make_unique<TableRow>();
                    state.rowAlign = 0;
                    state.rowVAlign = 1;
                } else {
                    FinishCell(state);
                }
                if (sym == symTh) {
                    Justify = state.rowAlign ? state.rowAlign : uint8_t{kJustifyCenter};
                    StyleFlags = StyleFlags.With(platform::FontStyle::Bold);
                } else {
                    Justify = state.rowAlign ? state.rowAlign : uint8_t{kJustifyLeft};
                    StyleFlags = StyleFlags.Without(platform::FontStyle::Bold);
                }
                if (uint8_t j = AlignmentOf(Attributes(), 9))
                    Justify = j;
                state.cell = std::make_unique<TableCell>(&TheDocument, VerticalAlignmentOf(Attributes(), state.rowVAlign),
                                                         Attributes());
                CurrentCell = state.cell->Content.get();
                lexer_.SkipBlanks();
                Next();
                lexer_.ParagraphPending = true;
                ParseBody(0, kTableCellSet);
                break;
            }
            case symCaption:
                RestoreTableFonts(savedFontCount, savedStyle);
                FinishCell(state);
                if (const Attribute* align = Attributes().Find(symAlign))
                    state.table->CaptionOnTop = base::AsciiLower(align->Text) != "bottom";
                CurrentCell = state.table->Caption->Content.get();
                Justify = kJustifyCenter;
                Next();
                ParseBody(0, kTableCellSet);
                FlushSection();
                CurrentCell = nullptr;
                if (Sym() == symCaptionEnd)
                    Next();
                break;
            case symTr:
                if (InLink)
                    EndLink();
                if (state.row) {
                    FinishCell(state);
                    state.table->Rows.Add(std::move(state.row));
                }
                state.row = std::make_unique<TableRow>();
                state.rowAlign = AlignmentOf(Attributes(), 9);
                state.rowVAlign = VerticalAlignmentOf(Attributes(), 1);
                state.row->SetBackground(Attributes());
                Next();
                break;
            case symTrEnd:
                if (InLink)
                    EndLink();
                if (state.row) {
                    FinishCell(state);
                    state.table->Rows.Add(std::move(state.row));
                }
                Next();
                break;
            case symTdEnd:
            case symThEnd:
                FinishCell(state);
                Next();
                break;
            case symText: {
                // Text between the cells belongs to no cell; it is shown before the table. What a cell
                // holds stays in it (a stray end tag, such as a caption's, ends a cell's content without
                // ending the cell), since its images and controls know the cell they were made in.
                FlushSection();
                Cell* keep = CurrentCell;
                CurrentCell = outerCell;
                ParseBody(0, kTableCellSet);
                FlushSection();
                CurrentCell = keep;
                break;
            }
            default:
                Next();
                break;
            }
        }
    } catch (...) {
        close(true);
        throw;
    }
    close(Sym() == symEof);
    Next();
    CurrentSection.reset();
}

}  // namespace vqx::html
