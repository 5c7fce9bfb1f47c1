// A log's tables: a header row of words, some of them known keys, and the rows under it, read by
// the header's columns. Tables split by '|' or a tab and aligned ones keep every byte, and each row
// gains one annotation at its end that names each column ("[gfx: format=RGBA_8888 usage=...]"); a
// CSV stays CSV, with a column NAME_gfx after each labelled column NAME, in the header and in every
// row. A header stays in force until a blank line, a line that does not fit the table, or the
// input's end; only the header is kept, so a table of any length streams.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "annotate.h"
#include "chars.h"

namespace gfxcommon {

namespace {

bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// The blanks around a cell: a space, and a tab where tabs do not split the cells.
bool isCellBlank(char c, char splitter) {
    return c == ' ' || (c == '\t' && splitter != '\t');
}

std::string_view trimmed(std::string_view text, char splitter) {
    while (!text.empty() && isCellBlank(text.front(), splitter)) text.remove_prefix(1);
    while (!text.empty() && isCellBlank(text.back(), splitter)) text.remove_suffix(1);
    return text;
}

// A line without the '\r' of a "\r\n" line end.
std::string_view withoutReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool isBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// A ruler under a header or between rows: '-', '=', '+', ':', the cells' splitter and blanks, with
// some '-' or '=' ("---|---", "+----+", "====", "|:--|").
bool isRuler(std::string_view line, char splitter) {
    bool rule = false;
    for (const char c : line) {
        if (c == '-' || c == '=') {
            rule = true;
        } else if (c != '+' && c != ':' && c != '|' && c != splitter && c != ' ' && c != '\t') {
            return false;
        }
    }
    return rule;
}

// Where an annotation that ends the line starts (annotate ran on it before), or npos.
std::size_t annotationAtEnd(std::string_view line) {
    if (line.empty() || line.back() != ']') return std::string_view::npos;
    const std::size_t start = line.rfind(kAnnotationStart);
    if (start == std::string_view::npos) return start;
    const std::string_view text = line.substr(start + kAnnotationStart.size());
    return text.find(']') == text.size() - 1 ? start : std::string_view::npos;
}

// The offset of each character's first byte (a UTF-8 sequence is one column), and the line's size
// last: an aligned table's columns are counted in characters.
std::vector<std::size_t> columnStarts(std::string_view line) {
    std::vector<std::size_t> starts;
    starts.reserve(line.size() + 1);
    for (std::size_t at = 0; at < line.size(); ++at) {
        if ((static_cast<unsigned char>(line[at]) & 0xc0U) != 0x80U) starts.push_back(at);
    }
    starts.push_back(line.size());
    return starts;
}

// A field as RFC 4180 writes it: in double quotes, its own doubled, when it holds one, a ',' or a
// line end.
void appendCsvField(PaddedText& out, std::string_view text) {
    if (text.empty()) return;  // a cell that is no value: nothing after its ','
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out.append("\"");
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t quote = std::min(text.find('"', at), text.size());
        out.append(text.substr(at, quote - at));
        if (quote < text.size()) out.append("\"\"");
        at = quote + 1;
    }
    out.append("\"");
}

}  // namespace

struct Annotator::Table {
    enum class Kind { Split, Csv, Aligned };
    Kind kind;
    char splitter;           // '|', ',' or a tab; a blank for an aligned table
    bool outerBars = false;  // "| a | b |": a '|' opens and closes each line
    struct Column {
        std::string name;                    // as the header writes it
        const KeySet::Entry* key = nullptr;  // a key in force, or none
        bool labelledAlready = false;        // CSV: the next column is NAME_gfx
        std::size_t start = 0;               // aligned: the header word's columns
        std::size_t end = 0;
    };
    std::vector<Column> columns;
    // Aligned: for each column of the header's gaps, whether it is blank in the header and in every
    // row so far; the cells of a row lie between such columns.
    std::vector<bool> blankSoFar;

    // A cell of a row: its text (unquoted, for CSV), and where it ends in the line.
    struct Cell {
        std::string text;
        std::size_t end;
    };
    // The cells of `line`, or false when it does not fit the table (and, aligned, the blank
    // columns so far are kept as they were).
    bool split(std::string_view line, std::vector<Cell>& cells);
    // The cells of a line split by `splitter` (inside its outer bars, if the table has them), however
    // many.
    bool splitCells(std::string_view line, std::vector<Cell>& cells) const;
    bool splitAligned(std::string_view line, std::vector<Cell>& cells);
    // The cells of a line split by `splitter`, each with where it ends; false for a CSV line whose
    // quotes do not close where a field ends.
    static bool splitFields(std::string_view line, char splitter, std::vector<Cell>& cells);
    // The value of a cell under a key: a number, or (for a bit set, where '|' does not split the
    // cells) numbers joined by '|'. An empty cell or '-' is no value.
    static bool readCell(const KeySet::Entry& key, std::string_view cell, char splitter, unsigned long long& bits);
};

namespace {}  // namespace

bool Annotator::Table::splitFields(std::string_view line, char splitter, std::vector<Cell>& cells) {
    cells.clear();
    for (std::size_t at = 0;;) {
        std::size_t start = at;
        while (splitter == ',' && start < line.size() && line[start] == ' ') ++start;
        if (splitter == ',' && start < line.size() && line[start] == '"') {
            std::string text;
            std::size_t close = start + 1;
            for (;; ++close) {
                if (close >= line.size()) return false;  // a field that goes on past the line
                if (line[close] != '"') {
                    text += line[close];
                } else if (close + 1 < line.size() && line[close + 1] == '"') {
                    text += '"';
                    ++close;
                } else {
                    break;
                }
            }
            std::size_t end = close + 1;
            while (end < line.size() && line[end] == ' ') ++end;
            if (end < line.size() && line[end] != ',') return false;
            cells.push_back({std::move(text), end});
            if (end == line.size()) return true;
            at = end + 1;
            continue;
        }
        const std::size_t end = std::min(line.find(splitter, at), line.size());
        cells.push_back({std::string(trimmed(line.substr(at, end - at), splitter)), end});
        if (end == line.size()) return true;
        at = end + 1;
    }
}

namespace {

// A '|' table's line without the bars that open and close it, as an offset and a size.
std::pair<std::size_t, std::size_t> insideBars(std::string_view line) {
    std::size_t start = 0;
    std::size_t end = line.size();
    while (start < end && isCellBlank(line[start], '|')) ++start;
    if (start < end && line[start] == '|') ++start;
    while (end > start && isCellBlank(line[end - 1], '|')) --end;
    if (end > start && line[end - 1] == '|') --end;
    return {start, end - start};
}

}  // namespace

bool Annotator::Table::split(std::string_view line, std::vector<Cell>& cells) {
    if (kind == Kind::Aligned) return splitAligned(line, cells);
    return splitCells(line, cells) && cells.size() == columns.size();
}

bool Annotator::Table::splitCells(std::string_view line, std::vector<Cell>& cells) const {
    std::size_t offset = 0;
    if (outerBars) {
        const auto [start, size] = insideBars(line);
        offset = start;
        line = line.substr(start, size);
    }
    if (!splitFields(line, splitter, cells)) return false;
    for (Cell& cell : cells) cell.end += offset;
    return true;
}

bool Annotator::Table::splitAligned(std::string_view line, std::vector<Cell>& cells) {
    const std::vector<std::size_t> starts = columnStarts(line);
    const std::size_t width = starts.size() - 1;
    std::vector<bool> blank = blankSoFar;
    for (std::size_t column = 0; column < blank.size(); ++column) {
        if (blank[column] && column < width && !isBlank(line[starts[column]])) blank[column] = false;
    }
    // Each gap between two header words: its first and last column blank so far, the cells' cuts.
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    for (std::size_t gap = 0; gap + 1 < columns.size(); ++gap) {
        std::size_t first = columns[gap + 1].start;
        std::size_t last = first;
        for (std::size_t column = columns[gap].end; column < columns[gap + 1].start; ++column) {
            if (!blank[column]) continue;
            if (first == columns[gap + 1].start) first = column;
            last = column;
        }
        if (first == columns[gap + 1].start) return false;  // the row does not line up
        cuts.emplace_back(first, last);
    }
    blankSoFar = std::move(blank);
    const auto offsetOf = [&](std::size_t column) { return starts[std::min(column, width)]; };
    cells.clear();
    std::size_t from = 0;
    for (const auto& [first, last] : cuts) {
        cells.push_back({std::string(trimmed(line.substr(offsetOf(from), offsetOf(first) - offsetOf(from)), ' ')),
                         offsetOf(first)});
        from = last + 1;
    }
    cells.push_back({std::string(trimmed(line.substr(std::min(offsetOf(from), line.size())), ' ')), line.size()});
    return true;
}

bool Annotator::Table::readCell(const KeySet::Entry& key, std::string_view cell, char splitter,
                                unsigned long long& bits) {
    if (cell.empty() || cell == "-") return false;
    if (!key.bitSet || splitter == '|' || cell.find('|') == std::string_view::npos) return key.read(cell, bits);
    bits = 0;
    for (std::size_t at = 0; at <= cell.size();) {
        const std::size_t bar = std::min(cell.find('|', at), cell.size());
        unsigned long long piece = 0;
        if (!key.read(trimmed(cell.substr(at, bar - at), splitter), piece)) return false;
        bits |= piece;
        at = bar + 1;
    }
    return true;
}

void Annotator::DeleteTable::operator()(Table* table) const {
    delete table;
}

void Annotator::inputEnded() {
    table_.reset();
}

bool Annotator::holdsValues(std::string_view line) {
    // No separator, no value: most rows are passed here. A label inside the line was put there for a
    // key's value, as the scan passes values labelled already.
    if (line.find_first_of("=:") == std::string_view::npos) return false;
    if (line.find(kAnnotationStart) != std::string_view::npos) return true;
    // The scan's state, and the labels made so far, are the caller's.
    const std::size_t notJsonBefore = notJsonBefore_;
    const std::size_t tableTriedBefore = tableTriedBefore_;
    const bool startsMidLine = std::exchange(startsMidLine_, false);
    const bool endsMidLine = std::exchange(endsMidLine_, false);
    std::vector<MadeLabel> labels;
    PaddedText texts;
    std::swap(labels, madeLabels_);
    std::swap(texts, madeTexts_);
    bool holds = false;
    auto found = [&](std::size_t, std::size_t, unsigned long long, std::string_view) { holds = true; };
    ScanOnPath scanner{*this};
    scanText(line, found, scanner);
    std::swap(labels, madeLabels_);
    std::swap(texts, madeTexts_);
    notJsonBefore_ = notJsonBefore;
    tableTriedBefore_ = tableTriedBefore;
    startsMidLine_ = startsMidLine;
    endsMidLine_ = endsMidLine;
    return holds;
}

std::size_t Annotator::tableAt(std::string_view text, std::size_t at) {
    const KeySet::LogFormat format = keys_->format();
    if (table_ != nullptr || format == KeySet::LogFormat::Text || format == KeySet::LogFormat::Json) return kNoValue;
    const std::size_t start = lineStartBefore(text, at);
    if (start < tableTriedBefore_) return kNoValue;
    const std::size_t end = lineEndFrom(text, at);
    tableTriedBefore_ = end + 1;
    // Part of a line, cut from a line too long to hold, is no header.
    if ((start == 0 && startsMidLine_) || (end == text.size() && endsMidLine_)) return kNoValue;
    const std::string_view line = withoutReturn(text.substr(start, end - start));

    // The cells' splitter: the line holds words, blanks and it alone ('|' or ',', around which a
    // tab is a blank; else a tab; else blanks).
    bool bars = false;
    bool commas = false;
    bool tabs = false;
    for (const char c : line) {
        if (isWordByte(c) || c == ' ') continue;
        bars |= c == '|';
        commas |= c == ',';
        tabs |= c == '\t';
        if (c != '|' && c != ',' && c != '\t') return kNoValue;
    }
    if (bars && commas) return kNoValue;
    const char splitter = bars ? '|' : commas ? ',' : tabs ? '\t' : ' ';
    const bool csv = splitter == ',';
    const bool aligned = splitter == ' ';
    const bool wanted = format == KeySet::LogFormat::Csv ? csv : format == KeySet::LogFormat::Table ? !csv : !aligned;
    if (!wanted) return kNoValue;

    std::unique_ptr<Table, DeleteTable> table(new Table());
    table->kind = csv ? Table::Kind::Csv : aligned ? Table::Kind::Aligned : Table::Kind::Split;
    table->splitter = splitter;
    std::size_t known = 0;
    std::vector<Table::Cell> cells;
    if (aligned) {
        const std::vector<std::size_t> starts = columnStarts(line);
        for (std::size_t column = 0; column + 1 < starts.size();) {
            if (line[starts[column]] == ' ' || line[starts[column]] == '\t') {
                ++column;
                continue;
            }
            Table::Column word;
            word.start = column;
            while (column + 1 < starts.size() && isWordByte(line[starts[column]])) ++column;
            if (column + 1 < starts.size() && line[starts[column]] != ' ' && line[starts[column]] != '\t') {
                return kNoValue;
            }
            word.end = column;
            word.name = std::string(line.substr(starts[word.start], starts[word.end] - starts[word.start]));
            cells.push_back({word.name, starts[word.end]});
            table->columns.push_back(std::move(word));
        }
        table->blankSoFar.assign(table->columns.empty() ? 0 : table->columns.back().start, true);
        for (std::size_t column = 0; column < table->blankSoFar.size(); ++column) {
            table->blankSoFar[column] = isBlank(line[starts[column]]);
        }
    } else {
        const std::string_view words = trimmed(line, splitter);
        table->outerBars = splitter == '|' && (words.front() == '|' || words.back() == '|');
        if (!table->splitCells(line, cells)) return kNoValue;
        table->columns.assign(cells.size(), {});
        for (std::size_t i = 0; i < cells.size(); ++i) table->columns[i].name = cells[i].text;
    }
    if (cells.size() < 2) return kNoValue;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        Table::Column& column = table->columns[i];
        const std::string_view name = column.name;
        if (name.empty() || !std::all_of(name.begin(), name.end(), isWordByte)) return kNoValue;
        const KeySet::Entry* const key = keys_->keyNamedBefore(path_, name, name.size());
        if (key != nullptr && key->type) {
            column.key = key;
            ++known;
        }
    }
    if (known < (aligned ? 2U : 1U)) return kNoValue;

    madeLabels_.clear();
    madeTexts_.clear();
    if (csv) {
        // The header gains NAME_gfx after each labelled column that has none.
        for (std::size_t i = 0; i < cells.size(); ++i) {
            Table::Column& column = table->columns[i];
            if (column.key == nullptr) continue;
            column.labelledAlready = i + 1 < cells.size() && cells[i + 1].text == column.name + "_gfx";
            if (column.labelledAlready) continue;
            const std::size_t offset = madeTexts_.size();
            madeTexts_.append(",", column.name, "_gfx");
            madeLabels_.push_back({start + cells[i].end, *column.key->type, 0, offset, madeTexts_.size() - offset});
        }
    }
    table_ = std::move(table);
    ++tablesOpened_;
    return readTableRows(text, end == text.size() ? end : end + 1);
}

bool Annotator::tableAt(std::string_view text, std::size_t separator, Candidate& candidate) {
    const std::size_t end = tableAt(text, separator);
    if (end == kNoValue) return false;
    candidate.end = end;
    candidate.annotated = kMadeLabels;
    return true;
}

std::size_t Annotator::readTableRows(std::string_view text, std::size_t from) {
    Table& table = *table_;
    std::vector<Table::Cell> cells;
    for (std::size_t start = from; start < text.size();) {
        const std::size_t end = lineEndFrom(text, start);
        const std::size_t next = end == text.size() ? end : end + 1;
        const std::string_view line = withoutReturn(text.substr(start, end - start));
        const bool piece = (start == 0 && startsMidLine_) || (end == text.size() && endsMidLine_);
        if (!piece && !isBlankLine(line) && isRuler(line, table.splitter)) {
            start = next;
            continue;
        }
        // A row that annotate labelled before keeps its annotation and gains no other.
        const std::size_t annotated = table.kind == Table::Kind::Csv ? std::string_view::npos : annotationAtEnd(line);
        const std::string_view row = line.substr(0, std::min(annotated, line.size()));
        if (piece || isBlankLine(line) || holdsValues(row) || !table.split(row, cells)) {
            table_.reset();
            return start;
        }
        start = next;
        if (annotated != std::string_view::npos) continue;
        const std::size_t labelsBefore = madeLabels_.size();
        const std::size_t textBefore = madeTexts_.size();
        bool labelled = false;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Table::Column& column = table.columns[i];
            if (column.key == nullptr || column.labelledAlready) continue;
            unsigned long long bits = 0;
            const bool value = Table::readCell(*column.key, cells[i].text, table.splitter, bits);
            const std::size_t type = *column.key->type;
            std::string_view label;
            if (value) {
                const std::string_view annotation = this->annotation(type, bits);
                label = annotation.substr(kAnnotationStart.size(), annotation.size() - kAnnotationStart.size() - 1);
            }
            if (table.kind == Table::Kind::Csv) {
                const std::size_t offset = madeTexts_.size();
                madeTexts_.append(",");
                appendCsvField(madeTexts_, label);
                const std::size_t at = static_cast<std::size_t>(row.data() - text.data()) + cells[i].end;
                madeLabels_.push_back({at, type, bits, offset, madeTexts_.size() - offset});
            } else if (value) {
                madeTexts_.append(labelled ? " " : kAnnotationStart, column.name, "=", label);
                if (!labelled) madeLabels_.push_back({0, type, bits, textBefore, 0});
                labelled = true;
            }
        }
        if (labelled) {
            madeTexts_.append("]");
            MadeLabel& label = madeLabels_[labelsBefore];
            label.at = static_cast<std::size_t>(row.data() - text.data()) + row.size();
            label.size = madeTexts_.size() - textBefore;
        }
    }
    return text.size();
}

}  // namespace gfxcommon
