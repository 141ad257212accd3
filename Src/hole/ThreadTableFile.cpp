// Reading thread table files: lines, sections and rows.
#include "hole/ThreadRecords.h"
#include "hole/ThreadTableRows.h"

#include "frame/Platform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Turns the text of a thread table file into sections of sorted rows. JMParseThreadDataText
// refuses unsuitable text as a whole, then looks for the words that open a section and hands its
// line reader to JMReadThreadSection, which consumes lines up to the end word and passes the rows
// to parseRow. Both loops share one ThreadTableLines, so the outer search resumes right behind the
// section just read. A bad row is dropped with a warning and does not fail the parse.
constexpr const char* kSource = __FILE__;

// The carriage return counts as white space, so lines ending in CR LF lose the CR when trailing
// space is removed.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Folds only A to Z and leaves other bytes as they are, so keyword and designation comparisons do
// not depend on the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Matches the word anywhere in the text, so a keyword line may be indented or carry further words:
// "  begininch table" contains "BeginInch".
bool containsNoCase(const std::string& text, const char* word) {
    std::size_t n = std::strlen(word);
    if (n > text.size()) return false;
    for (std::size_t i = 0; i + n <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < n && lower(text[i + k]) == lower(word[k])) ++k;
        if (k == n) return true;
    }
    return false;
}

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// One complete finite decimal number (an optional sign, digits, a point, an
// exponent); anything else, hexadecimal, NaN and infinity included, is not.
bool parseNumber(const std::string& field, double* value) {
    std::string_view t(field);
    // std::from_chars does not accept a leading plus sign, so one is removed first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    // std::from_chars would read "inf" and "nan" as numbers; admitting only these characters keeps
    // them out.
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+')) return false;
    double v = 0.0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // Requires the whole field to be used up: "1.5.2" stops at the second point and is refused. A
    // number out of range, such as 1e999, comes back as an error code and is refused too.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Always gives at least one field, and empty fields are kept: "5;" gives "5" and "". parseRow
// relies on this, as an empty field then fails as a number instead of shifting the ones behind it.
std::vector<std::string> splitFields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t semi = text.find(';', start);
        fields.push_back(trim(std::string_view(text).substr(start, semi == std::string::npos ? std::string::npos
                                                                                              : semi - start)));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return fields;
}

// Cuts `text` at its last ';': what follows, trimmed, goes to *tail. False
// when there is no ';'.
bool cutAtLastSemicolon(std::string* text, std::string* tail) {
    std::size_t semi = text->rfind(';');
    if (semi == std::string::npos) return false;
    *tail = trim(std::string_view(*text).substr(semi + 1));
    text->erase(semi);
    return true;
}

enum class RowResult { Kept, Dropped };

// Parses one row of a block of `kind` (1 standard, 2 straight pipe, 4 taper
// pipe). A dropped row gets its reason.
RowResult parseRow(const std::string& line, int kind, JMThreadInfo* row, std::string* reason) {
    std::string numbers = line;
    std::string taperText, designation;
    // Text fields are cut from the right, the taper text first and then the designation, which
    // leaves only numbers. "10; 8.5; 10; M10" becomes the designation "M10" and the numbers "10;
    // 8.5; 10".
    if (kind == kThreadKindTaperPipe && !cutAtLastSemicolon(&numbers, &taperText)) {
        *reason = "a taper pipe row needs five numbers, a designation and a text";
        return RowResult::Dropped;
    }
    bool hasDesignation = cutAtLastSemicolon(&numbers, &designation);
    // Cut to 127 characters so that the text and its NUL fit the fixed arrays of ThreadTableItem.
    if (designation.size() >= kThreadTextSize) designation.resize(kThreadTextSize - 1);
    if (taperText.size() >= kThreadTextSize) taperText.resize(kThreadTextSize - 1);
    std::vector<std::string> fields = splitFields(numbers);
    std::vector<double> values;
    for (const std::string& f : fields) {
        double v = 0.0;
        if (!parseNumber(f, &v)) {
            *reason = "\"" + f + "\" is not a number";
            return RowResult::Dropped;
        }
        values.push_back(v);
    }
    *row = JMThreadInfo{};
    row->kind = kind;
    if (kind == kThreadKindTaperPipe) {
        if (values.size() != 5) {
            *reason = "a taper pipe row needs five numbers";
            return RowResult::Dropped;
        }
        for (double v : values)
            if (!(v > 0.0)) {
                *reason = "a number is not greater than 0";
                return RowResult::Dropped;
            }
        // The file's order differs from the row's: 1; 2; 3; 4; 5 gives nominal and value2 1,
        // value1 3, and taper values A 4, B 2 and C 5.
        row->nominalDiameter = values[0];
        row->value1 = values[2];
        row->value2 = values[0];
        row->taperValueA = values[3];
        row->taperValueB = values[1];
        row->taperValueC = values[4];
        row->designation = GUserText(designation);
        row->taperText = GUserText(taperText);
        return RowResult::Kept;
    }
    if (values.size() == 3 && hasDesignation) {
        for (double v : values)
            if (!(v > 0.0)) {
                *reason = "a number is not greater than 0";
                return RowResult::Dropped;
            }
        row->nominalDiameter = values[0];
        row->value1 = values[1];
        row->value2 = values[2];
        row->designation = GUserText(designation);
        return RowResult::Kept;
    }
    // Fewer than three numbers make a size without a thread, of which only the nominal diameter is
    // kept. values[0] exists because splitFields gives at least one field and any field that is
    // not a number has already returned.
    if (values.size() < 3 && kind == kThreadKindStandard) {
        if (!(values[0] > 0.0)) {
            *reason = "the nominal diameter is not greater than 0";
            return RowResult::Dropped;
        }
        row->nominalDiameter = values[0];
        return RowResult::Kept;
    }
    *reason = kind == kThreadKindStandard ? "a row needs three numbers and a designation, or one number"
                                          : "a straight pipe row needs three numbers and a designation";
    return RowResult::Dropped;
}

}  // namespace

// Texts that differ only in letter case are equivalent here, so a container ordered by this treats
// "M10" and "m10" as one key. A prefix sorts first: "M1" comes before "M10".
bool DesignationLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

// ---- lines ---------------------------------------------------------------------------------

bool ThreadTableLines::Next(std::string* line) {
    if (pos_ >= text_.size()) return false;
    // Later pieces of an overlong line keep the number of the line they belong to, so warnings
    // still name the right place in the file.
    if (!continuing_) ++lineNumber_;
    std::size_t end = text_.find('\n', pos_);
    std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    // A line of 1300 characters comes back as pieces of 600, 600 and 100; one of exactly 600 stays
    // whole. The newline is skipped only with the last piece.
    if (stop - pos_ > kThreadLineLimit) {
        *line = std::string(text_.substr(pos_, kThreadLineLimit));
        pos_ += kThreadLineLimit;
        continuing_ = true;
    } else {
        *line = std::string(text_.substr(pos_, stop - pos_));
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        continuing_ = false;
    }
    while (!line->empty() && isSpace(line->back())) line->pop_back();
    return true;
}

void ThreadTableLines::Warn(const std::string& what) {
    // Counting goes on past the limit, since FinishWarnings needs the total: after 25 warnings, 20
    // have been written and it reports 5 more.
    ++warnings_;
    if (warnings_ > kThreadWarningLimit) return;
    std::string message = "line " + std::to_string(lineNumber_) + " of " + name_ + ": " + what;
    pf::DebugOutput(message.c_str());
}

void ThreadTableLines::FinishWarnings() {
    if (warnings_ > kThreadWarningLimit) {
        std::string message = std::to_string(warnings_ - kThreadWarningLimit) + " more lines of " + name_ +
                              " were dropped or warned about";
        pf::DebugOutput(message.c_str());
    }
}

int JMReadThreadTableLine(ThreadTableLines& lines, std::string* line) {
    while (lines.Next(line)) {
        std::size_t first = 0;
        while (first < line->size() && isSpace((*line)[first])) ++first;
        if (first == line->size()) continue;
        if (line->compare(first, 2, "\\\\") == 0) continue;
        return 0;
    }
    return 1;
}

// ---- sections ------------------------------------------------------------------------------

int JMReadThreadSection(int unit, ThreadTableLines& lines, std::vector<JMThreadInfo>* rows) {
    const char* endWord = unit == kThreadUnitInch ? "EndInch" : "EndMetric";
    int kind = kThreadKindStandard;
    int result = 1;
    std::string line;
    while (JMReadThreadTableLine(lines, &line) == 0) {
        if (containsNoCase(line, endWord)) {
            result = 0;
            break;
        }
        // A pipe keyword sets the kind for the rows that follow, until the next pipe keyword. A
        // new begin word takes over without an end word before it, and either end word returns to
        // standard rows.
        if (containsNoCase(line, "BeginStraightPipe")) {
            kind = kThreadKindStraightPipe;
            continue;
        }
        if (containsNoCase(line, "BeginTaperPipe")) {
            kind = kThreadKindTaperPipe;
            continue;
        }
        if (containsNoCase(line, "EndStraightPipe") || containsNoCase(line, "EndTaperPipe")) {
            kind = kThreadKindStandard;
            continue;
        }
        JMThreadInfo row;
        std::string reason;
        if (parseRow(line, kind, &row, &reason) == RowResult::Kept) rows->push_back(std::move(row));
        else lines.Warn(reason + "; row dropped");
    }
    // Ascending nominal diameter, then value1; rows equal in both keep their
    // order in the file.
    std::stable_sort(rows->begin(), rows->end(), [](const JMThreadInfo& a, const JMThreadInfo& b) {
        // Diameters are compared exactly, because a tolerance would break the consistent ordering
        // the sort requires. NaN would break it as well, but parseNumber lets none through.
        // Example: (10, 8.5), (6, 5), (10, 8.4) become (6, 5), (10, 8.4), (10, 8.5).
        if (a.nominalDiameter != b.nominalDiameter) return a.nominalDiameter < b.nominalDiameter;
        return a.value1 < b.value1;
    });
    return result;
}

// ---- files ---------------------------------------------------------------------------------

int JMParseThreadDataText(std::string_view text, const char* name, std::vector<ThreadTableSection>* sections) {
    const char* file = name ? name : "";
    // The size and NUL checks come before any section is added, so refused text leaves *sections
    // as it was. A text of exactly the limit, 4194304 bytes, is accepted.
    if (text.size() > kThreadTableFileLimit) {
        std::string message = std::string("the thread table file ") + file + " is larger than 4 MiB; nothing read from it";
        pf::ReportError(E_INVALIDARG, message.c_str(), kSource, __LINE__, "JMReadThreadDataFile");
        return E_INVALIDARG;
    }
    if (text.find('\0') != std::string_view::npos) {
        std::string message = std::string("the thread table file ") + file + " holds a NUL byte; nothing read from it";
        pf::ReportError(E_INVALIDARG, message.c_str(), kSource, __LINE__, "JMReadThreadDataFile");
        return E_INVALIDARG;
    }
    ThreadTableLines lines(text, file);
    struct SectionKind {
        const char* beginWord;
        int unit;
    };
    constexpr SectionKind kSections[] = {
        {"BeginInch", kThreadUnitInch},
        {"BeginMetric", kThreadUnitMetric},
    };
    std::string line;
    int r = JMReadThreadTableLine(lines, &line);
    while (r == 0) {
        for (const SectionKind& kind : kSections) {
            if (!containsNoCase(line, kind.beginWord)) continue;
            // The line number is taken now because reading the section moves the reader on; the
            // warning about a missing end word needs the place where the section began.
            ThreadTableSection section{kind.unit, kind.beginWord, lines.LineNumber(), true, {}};
            if (JMReadThreadSection(kind.unit, lines, &section.rows) == 1) {
                section.ended = false;
                lines.Warn(std::string("the ") + kind.beginWord + " section that starts at line " +
                           std::to_string(section.startLine) + " ends at the end of the file");
            }
            // An unended section is added too, marked by `ended`. Two sections of the same unit
            // stay separate, in file order.
            sections->push_back(std::move(section));
        }
        // Lines outside a section that hold no begin word are passed over without a warning, and a
        // text with no section at all still returns S_OK.
        r = JMReadThreadTableLine(lines, &line);
    }
    lines.FinishWarnings();
    return S_OK;
}
