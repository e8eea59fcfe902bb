// One .xlsx workbook in memory: see xlsx_workbook.h.
#include "xlsx_workbook.h"

#include "replacing_files.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

namespace xlsx {

namespace {

// Atomic because the limit is one value for the whole process: it can be changed while another
// thread is reading a part. read_part copies it once at its start, so a change takes effect from
// the next part on.
std::atomic<uint64_t> g_part_limit{kMaxPartBytes};

// parse_declaration keeps the XML declaration as a node of the document, so serialize writes a
// part's own declaration back. Without it the declaration would be lost on saving, as serialize
// tells pugixml not to add one.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration;

// The whole of a file's bytes; false when it cannot be read to its end.
bool read_whole_file(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Compares byte by byte without regard to case, as sheet names and defined names ignore case. In
// the default C locale toupper changes ASCII letters alone, so accented letters in UTF-8 must
// match exactly. The casts to unsigned char matter: a negative char is undefined input for
// toupper.
bool same_text(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Part names inside the package: "dir/file" joined with a relationship
// target ("../x", "./x" or "/abs").
std::string join_part(const std::string& dir, const std::string& target) {
    // A target that starts with "/" counts from the package root and dir is ignored:
    // "/xl/styles.xml" gives "xl/styles.xml". Otherwise it starts from dir: "xl" with
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and "xl" with
    // "../docProps/app.xml" gives "docProps/app.xml". The result has no leading slash, which is
    // the form of the zip entry names.
    std::string t = target;
    std::vector<std::string> parts;
    if (!t.empty() && t[0] == '/') {
        t.erase(0, 1);
    } else {
        std::stringstream d(dir);
        for (std::string p; std::getline(d, p, '/');)
            if (!p.empty()) parts.push_back(p);
    }
    std::stringstream s(t);
    for (std::string p; std::getline(s, p, '/');) {
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            // A ".." above the package root is dropped, so the joined name cannot climb out of the
            // package.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(p);
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string dir_of(const std::string& part) {
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash);
}

// The relationships of a part lie in a _rels folder beside it: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels", and a part at the root gives "_rels/name.rels".
std::string rels_of(const std::string& part) {
    const size_t slash = part.rfind('/');
    if (slash == std::string::npos) return "_rels/" + part + ".rels";
    return part.substr(0, slash) + "/_rels/" + part.substr(slash + 1) + ".rels";
}

bool ends_with(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The text of a shared string item or an inline string: its own <t>, or
// the <t> of its runs (phonetic runs left out).
std::string string_item_text(const pugi::xml_node& item) {
    // Only the direct children t and r are looked at, so the text inside a phonetic run (rPh) does
    // not reach the result. Runs are joined in document order and their formatting is dropped. An
    // item without either gives the empty text, as does a null node.
    std::string out;
    for (pugi::xml_node child : item.children()) {
        const std::string name = child.name();
        if (name == "t") {
            out += child.text().get();
        } else if (name == "r") {
            out += child.child("t").text().get();
        }
    }
    return out;
}

// Column letters and row digits of a cell reference; false when malformed
// or past the sheet limits. Either part may be missing when allowed. With
// fixed, whether each part is anchored by a $ (row, then column).
bool parse_cell(const std::string& s, int32_t& row, int32_t& column, bool& has_row, bool& has_column,
                bool* fixed = nullptr) {
    size_t i = 0;
    has_row = has_column = false;
    // The first $ belongs to the column when letters follow and to the row when digits do: in
    // "$A1" it fixes the column, in "$1" the row. The choice is made at the end, once it is known
    // whether there were letters.
    bool first_dollar = i < s.size() && s[i] == '$', second_dollar = false;
    if (first_dollar) ++i;
    int64_t col = 0;
    size_t letters = 0;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) {
        // Letters are digits of base 26 that run from 1 to 26, so there is no zero: "AB" is 1 * 26
        // + 2 = 28. The check of at most three letters, like that of seven digits below, also
        // keeps the sums far from overflow on a long word.
        col = col * 26 + (std::toupper(static_cast<unsigned char>(s[i])) - 'A' + 1);
        if (++letters > 3) return false;
        ++i;
    }
    if (letters > 0) {
        if (col > kMaxColumns) return false;
        has_column = true;
        column = static_cast<int32_t>(col);
    }
    if (i < s.size() && s[i] == '$') {
        // With no letters read, a $ here is a second one in a row, as in "$$1", and the reference
        // is malformed.
        if (letters == 0 && i != 0) return false;
        second_dollar = true;
        ++i;
    }
    int64_t r = 0;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        r = r * 10 + (s[i] - '0');
        if (++digits > 7) return false;
        ++i;
    }
    // The whole text must have been used: "A1B" or "A1:B2" is refused here. parse_area therefore
    // splits at the colon before it calls this.
    if (i != s.size()) return false;
    if (digits > 0) {
        if (r < 1 || r > kMaxRows) return false;
        has_row = true;
        row = static_cast<int32_t>(r);
    }
    if (fixed != nullptr) {
        // With letters present the row's anchor is the $ after them: "$A$1" sets both flags, "A$1"
        // the row's alone. Without letters the leading $ is the row's.
        fixed[0] = has_row && (letters > 0 ? second_dollar : first_dollar);
        fixed[1] = has_column && first_dollar;
    }
    return has_row || has_column;
}

// Splits "sheet!rest" (the sheet possibly quoted, '' inside quotes); sheet
// is empty and rest the whole text without a sheet part.
bool split_sheet(const std::string& text, std::string& sheet, std::string& rest, bool& has_sheet) {
    // Example: 'It''s'!B2 gives the sheet It's and the rest B2. A quoted sheet must be closed and
    // followed directly by "!", or the split fails. An unquoted text is cut at its first "!". The
    // parts are not checked here; the callers look the sheet up and parse the rest.
    sheet.clear();
    has_sheet = false;
    if (!text.empty() && text[0] == '\'') {
        size_t i = 1;
        for (;; ++i) {
            if (i >= text.size()) return false;
            if (text[i] == '\'') {
                if (i + 1 < text.size() && text[i + 1] == '\'') {
                    sheet += '\'';
                    ++i;
                    continue;
                }
                break;
            }
            sheet += text[i];
        }
        if (i + 1 >= text.size() || text[i + 1] != '!') return false;
        rest = text.substr(i + 2);
        has_sheet = true;
        return true;
    }
    const size_t bang = text.find('!');
    if (bang == std::string::npos) {
        rest = text;
        return true;
    }
    sheet = text.substr(0, bang);
    rest = text.substr(bang + 1);
    has_sheet = true;
    return true;
}

// Splits a name's formula at the commas between areas (not inside quotes).
std::vector<std::string> split_areas(const std::string& formula) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (char ch : formula) {
        // A doubled quote inside a sheet name flips the flag twice, so in 'O''Neil, A'!$A$1 the
        // comma still counts as quoted and the formula stays one area.
        if (ch == '\'') quoted = !quoted;
        if (ch == ',' && !quoted) {
            out.push_back(trim(cur));
            cur.clear();
            continue;
        }
        cur += ch;
    }
    // The last area has no comma after it and is added here. An empty formula thus gives one empty
    // area, which parse_areas refuses, rather than an empty list that would pass as success.
    out.push_back(trim(cur));
    return out;
}

// Removes characters that XML 1.0 cannot hold.
std::string xml_safe(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        const unsigned char u = static_cast<unsigned char>(ch);
        // Tab, line feed and carriage return are the control characters XML 1.0 allows. Bytes from
        // 0x80 up are kept, so UTF-8 sequences pass through whole.
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') continue;
        out += ch;
    }
    return out;
}

// Raw format adds no indentation or line breaks: added white space could change what a reader
// takes as cell text.
std::string serialize(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

}  // namespace

// One worksheet part parsed into memory. write and blank_from edit doc in place and set changed;
// save writes out the changed sheets alone and clears the flag once the file has been replaced.
struct Workbook::Sheet {
    pugi::xml_document doc;
    bool changed = false;
};

// The open archive and the two package parts that save rewrites. Further sheets are read from
// archive on demand, so it stays open as long as the workbook does.
struct Workbook::Impl {
    zip_t* archive = nullptr;
    pugi::xml_document workbook;
    pugi::xml_document workbook_rels;
    std::string workbook_rels_part;
    ~Impl() {
        // zip_discard closes the archive without writing anything; the file is changed by save
        // through its own copy, not through this handle.
        if (archive) zip_discard(archive);
    }
};

Workbook::Workbook() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl and Sheet are complete types, because destroying the unique_ptr members
// needs their full definitions.
Workbook::~Workbook() = default;

void set_part_limit(uint64_t bytes) { g_part_limit = bytes; }
uint64_t part_limit() { return g_part_limit; }

// The reverse of the letters in parse_cell. Subtracting 1 before the division accounts for the
// missing zero digit: 28 gives remainder 27 % 26 = 1, "B", then 27 / 26 = 1, "A", so "AB". 702
// gives "ZZ". Zero or a negative column gives the empty text.
std::string column_letters(int32_t column) {
    std::string s;
    while (column > 0) {
        const int32_t r = (column - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + r));
        column = (column - 1) / 26;
    }
    return s;
}

std::string number_text(double value) {
    char buf[64];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // double, so 0.1 is stored as "0.1". It does not depend on the locale, which could otherwise
    // put a decimal comma into the file. The buffer is longer than any such text, so the error
    // code is not looked at.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// Gives an absolute reference that parse_areas can read back: the sheet "Data" with rows 2 to 5
// and columns 2 to 4 gives Data!$B$2:$D$5. The sheet is quoted unless it consists of ASCII
// letters, digits, "_" and "." and does not start with a digit. A single cell is written without
// the second corner.
std::string reference(const std::string& sheet, const Area& area) {
    bool plain = !sheet.empty() && !std::isdigit(static_cast<unsigned char>(sheet[0]));
    for (char ch : sheet)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.')) plain = false;
    Area probe;
    // A sheet called "Q1" would read as the cell Q1 in a formula, so it is written as 'Q1'.
    if (plain && parse_area(sheet, probe)) plain = false;  // a sheet named like a cell
    std::string out;
    if (plain) {
        out = sheet;
    } else {
        out = "'";
        for (char ch : sheet) out += ch == '\'' ? std::string("''") : std::string(1, ch);
        out += "'";
    }
    out += "!$" + column_letters(area.col1) + "$" + std::to_string(area.row1);
    if (area.row1 != area.row2 || area.col1 != area.col2)
        out += ":$" + column_letters(area.col2) + "$" + std::to_string(area.row2);
    return out;
}

// Accepts a cell, a rectangle, whole columns ("B:D") or whole rows ("2:5"). Both sides must have
// the same parts, so "B2:D" is refused. The corners may come in any order: "D5:B2" gives rows 2 to
// 5 and columns 2 to 4. The area's sheet is left as it is, for the caller to set, and nothing is
// changed on failure.
bool parse_area(const std::string& text, Area& area) {
    const std::string t = trim(text);
    const size_t colon = t.find(':');
    const std::string a = colon == std::string::npos ? t : t.substr(0, colon);
    const std::string b = colon == std::string::npos ? t : t.substr(colon + 1);
    int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    bool hr1, hc1, hr2, hc2;
    if (!parse_cell(a, r1, c1, hr1, hc1) || !parse_cell(b, r2, c2, hr2, hc2)) return false;
    if (hr1 != hr2 || hc1 != hc2) return false;
    // A lone "B" or "7" is no area: without a colon, both letters and digits are needed. This lets
    // a column-like word such as "TAX" be something else, for instance a name.
    if (colon == std::string::npos && !(hr1 && hc1)) return false;
    if (!hr1) r1 = 1, r2 = static_cast<int32_t>(kMaxRows);
    if (!hc1) c1 = 1, c2 = static_cast<int32_t>(kMaxColumns);
    area.row1 = std::min(r1, r2);
    area.row2 = std::max(r1, r2);
    area.col1 = std::min(c1, c2);
    area.col2 = std::max(c1, c2);
    return true;
}

// A missing part is an error only when required; otherwise the status is kOk with an empty text,
// and the callers take empty text to mean that there is no such part. A part larger than the limit
// gives kNoMemory.
int32_t Workbook::read_part(const std::string& name, std::string& text, bool required) {
    text.clear();
    zip_t* z = impl_->archive;
    zip_stat_t sb;
    zip_stat_init(&sb);
    if (zip_stat(z, name.c_str(), 0, &sb) != 0) return required ? kFailed : kOk;
    const uint64_t limit = g_part_limit;
    // An early way out when the archive itself states a size over the limit, before anything is
    // unpacked. The check inside the loop counts the bytes really produced.
    if ((sb.valid & ZIP_STAT_SIZE) && sb.size > limit) return kNoMemory;
    zip_file_t* f = zip_fopen(z, name.c_str(), 0);
    if (!f) return kFailed;
    // Never trust the stated size: read in pieces up to the cap.
    char buf[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) {
            zip_fclose(f);
            return kFailed;
        }
        if (n == 0) break;
        if (text.size() + static_cast<uint64_t>(n) > limit) {
            zip_fclose(f);
            text.clear();
            return kNoMemory;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    zip_fclose(f);
    return kOk;
}

int32_t Workbook::open(const std::string& path) {
    // All state of the previous workbook is dropped before the new file is touched, so a failed
    // open does not leave the old sheets readable under the new path. The caches formulas_ and
    // staleness_ belong to the workbook's cells and must go with them.
    impl_ = std::make_unique<Impl>();
    loaded_.clear();
    sheets_.clear();
    sheet_parts_.clear();
    names_.clear();
    shared_.clear();
    // -1 means not yet known; computed() works out 0 or 1 when first asked.
    computed_ = -1;
    written_.clear();
    foreign_stale_ = false;
    formulas_.clear();
    staleness_.clear();
    path_ = path;
    // Read through one descriptor: the archive opened by name takes the
    // file's size, then its contents, each by the name, and another run's
    // save renamed over the file in between gave a size of one file and the
    // bytes of the other (the read failed: "Unable to open file").
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kFailed;
    int err = 0;
    impl_->archive = zip_fdopen(fd, ZIP_RDONLY, &err);
    // When ZIP_RDONLY is refused as an invalid flag, the same descriptor is tried again without
    // it. The descriptor was opened for reading alone in either case.
    if (!impl_->archive && err == ZIP_ER_INVAL) impl_->archive = zip_fdopen(fd, 0, &err);
    if (!impl_->archive) {
        ::close(fd);  // (zip_fdopen takes the descriptor only when it succeeds)
        return kFailed;
    }

    std::string text;
    int32_t s = 0;
    // The package's main part: the officeDocument relationship of _rels/.rels.
    workbook_part_ = "xl/workbook.xml";
    // This part is optional here: without it, the usual place xl/workbook.xml set above is kept.
    if ((s = read_part("_rels/.rels", text, false)) != kOk) return s;
    if (!text.empty()) {
        pugi::xml_document rels;
        if (!rels.load_buffer(text.data(), text.size(), kParseFlags)) return kFailed;
        for (pugi::xml_node r : rels.document_element().children("Relationship"))
            if (ends_with(r.attribute("Type").value(), "/officeDocument"))
                workbook_part_ = join_part("", r.attribute("Target").value());
    }
    if ((s = read_part(workbook_part_, text, true)) != kOk) return s;
    if (!impl_->workbook.load_buffer(text.data(), text.size(), kParseFlags)) return kFailed;
    impl_->workbook_rels_part = rels_of(workbook_part_);
    if ((s = read_part(impl_->workbook_rels_part, text, true)) != kOk) return s;
    if (!impl_->workbook_rels.load_buffer(text.data(), text.size(), kParseFlags)) return kFailed;

    std::map<std::string, std::string> targets;
    std::string shared_part;
    const std::string dir = dir_of(workbook_part_);
    for (pugi::xml_node r : impl_->workbook_rels.document_element().children("Relationship")) {
        const std::string target = join_part(dir, r.attribute("Target").value());
        // Sheets refer to their parts by relationship id, so the targets are kept by id for the
        // loop over the sheets below.
        targets[r.attribute("Id").value()] = target;
        if (ends_with(r.attribute("Type").value(), "/sharedStrings")) shared_part = target;
    }
    pugi::xml_node root = impl_->workbook.document_element();
    for (pugi::xml_node sh : root.child("sheets").children("sheet")) {
        // The relationship id is r:id; pugixml keeps the prefix in the name.
        std::string id;
        for (pugi::xml_attribute a : sh.attributes()) {
            const std::string an = a.name();
            if (an == "id" || ends_with(an, ":id")) id = a.value();
        }
        const auto t = targets.find(id);
        sheets_.push_back(sh.attribute("name").value());
        // sheets_ and sheet_parts_ run in parallel, and a position in them is the sheet number
        // used everywhere, also by localSheetId. A sheet whose relationship is missing therefore
        // still takes its place, with an empty part name; load_sheet fails for it when it is asked
        // for.
        sheet_parts_.push_back(t == targets.end() ? std::string() : t->second);
    }
    for (pugi::xml_node dn : root.child("definedNames").children("definedName")) {
        DefinedName n;
        n.name = dn.attribute("name").value();
        // -1 marks a name that belongs to the whole workbook; otherwise the number is the position
        // of its sheet in sheets_.
        n.local_sheet = dn.attribute("localSheetId") ? dn.attribute("localSheetId").as_int(-1) : -1;
        n.formula = trim(dn.text().get());
        names_.push_back(n);
    }
    // A workbook marked to be recomputed: only the areas of this code's
    // record are out of date; without a record (another program marked it),
    // every formula is.
    const std::string flag = trim(root.child("calcPr").attribute("fullCalcOnLoad").value());
    if (flag == "1" || same_text(flag, "true")) {
        // Assume the worst first: every formula is out of date. It is taken back only if the
        // workbook-wide record is there and read_record gets at least one area from it, which also
        // fills written_.
        foreign_stale_ = true;
        for (const DefinedName& n : names_)
            if (n.local_sheet < 0 && n.name == kWrittenName) foreign_stale_ = !read_record(n.formula);
    }
    if (!shared_part.empty()) {
        if ((s = read_part(shared_part, text, false)) != kOk) return s;
        if (!text.empty()) {
            pugi::xml_document doc;
            if (!doc.load_buffer(text.data(), text.size(), kParseFlags)) return kFailed;
            // Cells refer to shared strings by position, so each si adds one entry, even an empty
            // one. Skipping one would shift the texts of all cells after it.
            for (pugi::xml_node si : doc.document_element().children("si")) shared_.push_back(string_item_text(si));
        }
    }
    return kOk;
}

bool Workbook::read_record(const std::string& formula) {
    written_.clear();
    // Each area of the record must name its sheet, since an area without one would be taken to lie
    // on the first sheet. A record that cannot be read in full is thrown away as a whole: part of
    // it would let formulas that depend on the rest pass as current.
    if (parse_areas(formula, written_, true) != kOk) written_.clear();
    return !written_.empty();
}

void Workbook::note_written(const Area& area) {
    // Both caches are emptied because a write can remove formulas and can make formulas elsewhere
    // out of date. Pointers from formulas_of are invalid after this call.
    written_.push_back(area);
    formulas_.clear();
    staleness_.clear();
}

// Tells whether some program has calculated this workbook, which read needs to tell a formula
// whose result is the empty text from one never computed. The signs are a calculation chain or one
// formula with a stored, non-empty value. The second look loads sheets until one is found; a sheet
// that fails to load is passed over. The answer is kept in computed_.
bool Workbook::computed() {
    if (foreign_stale_) return false;
    if (computed_ >= 0) return computed_ == 1;
    computed_ = 0;
    for (pugi::xml_node r : impl_->workbook_rels.document_element().children("Relationship"))
        if (ends_with(r.attribute("Type").value(), "/calcChain")) computed_ = 1;
    for (int32_t i = 0; computed_ == 0 && i < static_cast<int32_t>(sheets_.size()); ++i) {
        Sheet* sh = nullptr;
        if (load_sheet(i, sh) != kOk) continue;
        for (pugi::xml_node row : sh->doc.document_element().child("sheetData").children("row")) {
            for (pugi::xml_node c : row.children("c"))
                if (c.child("f") && *c.child("v").text().get() != '\0') computed_ = 1;
            if (computed_ == 1) break;
        }
    }
    return computed_ == 1;
}

int32_t Workbook::find_sheet(const std::string& name) const {
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (same_text(sheets_[i], name)) return static_cast<int32_t>(i);
    return -1;
}

const DefinedName* Workbook::find_name(const std::string& name, int32_t sheet, bool workbook,
                                      bool any_sheet) const {
    // Pass 0 looks for names of the given sheet, pass 1 for workbook-wide names, pass 2 for names
    // of any scope, so the closest scope wins. With sheet -1, pass 0 already finds the
    // workbook-wide ones. The pointer leads into names_ and holds until that list changes.
    for (int pass = 0; pass < 3; ++pass) {
        if ((pass == 1 && !workbook) || (pass == 2 && !any_sheet)) continue;
        for (const DefinedName& d : names_)
            if ((pass == 2 || d.local_sheet == (pass == 0 ? sheet : -1)) && same_text(d.name, name)) return &d;
    }
    return nullptr;
}

// Appends to areas without clearing it, and areas read before a bad part stay in it on failure. An
// area without a sheet is put on sheet 0, the first one, unless sheet_named demands a sheet.
// Example: "=Data!$A$1,Data!$C$1" adds two areas.
int32_t Workbook::parse_areas(const std::string& formula, std::vector<Area>& areas, bool sheet_named) const {
    std::string f = trim(formula);
    if (!f.empty() && f[0] == '=') f.erase(0, 1);
    for (const std::string& part : split_areas(f)) {
        std::string sheet, rest;
        bool has_sheet = false;
        if (!split_sheet(part, sheet, rest, has_sheet) || (sheet_named && !has_sheet)) return kNoRange;
        Area a;
        a.sheet = has_sheet ? find_sheet(sheet) : 0;
        if (a.sheet < 0 || !parse_area(rest, a)) return kNoRange;
        areas.push_back(a);
    }
    return kOk;
}

bool Workbook::names_record(const std::string& range) { return same_text(trim(range), kWrittenName); }

// Names are tried before cell references. Without a sheet part, a workbook-wide name is preferred
// to a sheet's own, and a plain reference such as "A1:B3" lies on the first sheet. With a sheet
// part, only that sheet's own names count. A name of several areas gives kNotContiguous. area is
// set only on success.
int32_t Workbook::resolve(const std::string& range, Area& area) const {
    const std::string text = trim(range);
    if (text.empty() || sheets_.empty() || names_record(text)) return kNoRange;
    std::string sheet, rest;
    bool has_sheet = false;
    if (!split_sheet(text, sheet, rest, has_sheet)) return kNoRange;
    int32_t sheet_index = 0;
    if (has_sheet) {
        sheet_index = find_sheet(sheet);
        if (sheet_index < 0) return kNoRange;
    }
    const DefinedName* found =
        has_sheet ? find_name(rest, sheet_index, false, false) : find_name(rest, -1, true, true);
    if (found) {
        std::vector<Area> areas;
        if (parse_areas(found->formula, areas) != kOk) return kNoRange;
        if (areas.size() != 1) return kNotContiguous;
        area = areas[0];
        return kOk;
    }
    Area a;
    if (!parse_area(rest, a)) return kNoRange;
    a.sheet = sheet_index;
    area = a;
    return kOk;
}

// Parses a sheet on first use and keeps it. Sheets are held by pointer in loaded_, so out stays
// valid when other sheets are loaded later, as happens while read follows formulas across sheets.
// A failure is not remembered; the next call tries again.
int32_t Workbook::load_sheet(int32_t sheet, Sheet*& out) {
    out = nullptr;
    if (sheet < 0 || sheet >= static_cast<int32_t>(sheets_.size())) return kNoRange;
    auto it = loaded_.find(sheet);
    if (it != loaded_.end()) {
        out = it->second.get();
        return kOk;
    }
    const std::string& part = sheet_parts_[static_cast<size_t>(sheet)];
    if (part.empty()) return kFailed;
    std::string text;
    if (const int32_t s = read_part(part, text, true); s != kOk) return s;
    auto sh = std::make_unique<Sheet>();
    if (!sh->doc.load_buffer(text.data(), text.size(), kParseFlags)) return kFailed;
    // The callers go straight to sheetData, and write appends rows to it, so a sheet without that
    // element is refused here.
    if (!sh->doc.document_element().child("sheetData")) return kFailed;
    out = sh.get();
    loaded_[sheet] = std::move(sh);
    return kOk;
}

namespace {

// Walks a sheet's rows and cells with their numbers (given or counted on
// from the previous one); false when a number is malformed or out of range.
template <typename RowFn>
bool for_each_row(pugi::xml_node sheet_data, RowFn fn) {
    int64_t prev = 0;
    for (pugi::xml_node row : sheet_data.children("row")) {
        // A row without a number follows the one before it: after row 5 it is row 6, and as the
        // first row it is row 1. fn returns false to stop the walk, which then also returns false,
        // so a caller that stops on purpose must tell that apart from a malformed sheet itself.
        int64_t r = prev + 1;
        if (pugi::xml_attribute a = row.attribute("r")) {
            const char* v = a.value();
            int64_t x = 0;
            const auto res = std::from_chars(v, v + std::strlen(v), x);
            if (res.ec != std::errc() || *res.ptr != '\0') return false;
            r = x;
        }
        if (r < 1 || r > kMaxRows) return false;
        prev = r;
        if (!fn(row, static_cast<int32_t>(r))) return false;
    }
    return true;
}

template <typename CellFn>
bool for_each_cell(pugi::xml_node row, int32_t row_number, CellFn fn) {
    int64_t prev = 0;
    for (pugi::xml_node c : row.children("c")) {
        int32_t col = static_cast<int32_t>(prev + 1);
        if (pugi::xml_attribute a = c.attribute("r")) {
            int32_t r = 0;
            bool hr, hc;
            // A cell's reference must give both column and row, and the row must be that of the
            // row element around it; "B7" inside row 6 fails the walk.
            if (!parse_cell(a.value(), r, col, hr, hc) || !hr || !hc || r != row_number) return false;
        }
        if (col < 1 || col > kMaxColumns) return false;
        prev = col;
        if (!fn(c, col)) return false;
    }
    return true;
}

}  // namespace

namespace {

// Compares rows and columns but not the sheet, so both must be known to be of the same sheet.
bool inside(const Area& a, int32_t row, int32_t column) {
    return row >= a.row1 && row <= a.row2 && column >= a.col1 && column <= a.col2;
}

// The areas that the ref attributes of a sheet's elements give: with a
// parent, its children named child (the merged areas); without, the child
// elements of every cell (the array formulas' f), of type t when given.
std::vector<Area> areas_of(pugi::xml_node sheet, const char* parent, const char* child, const char* type) {
    std::vector<Area> out;
    auto add = [&](pugi::xml_node n) {
        Area a;
        // An element without a usable ref is passed over. The areas carry no sheet number; they
        // are used with cells of the sheet they came from.
        if ((type == nullptr || std::strcmp(n.attribute("t").value(), type) == 0) &&
            parse_area(n.attribute("ref").value(), a))
            out.push_back(a);
    };
    if (parent == nullptr) {
        for (pugi::xml_node row : sheet.child("sheetData").children("row"))
            for (pugi::xml_node c : row.children("c"))
                if (pugi::xml_node f = c.child(child)) add(f);
    } else {
        for (pugi::xml_node n : sheet.child(parent).children(child)) add(n);
    }
    return out;
}

// The first cell of area in reading order that none of cells (sorted, all
// inside area) takes; false when they take every one.
bool first_gap(const Area& area, const std::vector<PlacedCell>& cells, int32_t& row, int32_t& column) {
    // Steps a cursor through the area and stops at the first cell that differs. Example: in B2:C3
    // with the cells B2, C2 and C3, the cursor goes to B2, C2, then B3, which is not C3, so row 3
    // and column 2 are given. When all are taken the cursor ends on the row after the last.
    row = area.row1;
    column = area.col1;
    for (const PlacedCell& c : cells) {
        if (c.row != row || c.column != column) return true;
        if (column < area.col2) {
            ++column;
        } else {
            ++row;
            column = area.col1;
        }
    }
    return row <= area.row2;
}

}  // namespace

// Gives the non-empty cells of area in reading order. Cells that cannot be read are not failures
// of this call: they come back with the kinds kStale, kNoValue, kBadString or kError, so that the
// caller can name the cell. The status is for a sheet that cannot be loaded or whose numbering is
// malformed, and then cells is empty.
int32_t Workbook::read(const Area& area, std::vector<PlacedCell>& cells, ReadNotes* notes) {
    cells.clear();
    if (notes) *notes = ReadNotes{};
    Sheet* sh = nullptr;
    if (const int32_t s = load_sheet(area.sheet, sh); s != kOk) return s;
    const pugi::xml_node sheet = sh->doc.document_element();
    // The cells of an array formula's area other than its first carry no
    // formula of their own, but their values are the formula's.
    const std::vector<Area> arrays = areas_of(sheet, nullptr, "f", "array");
    auto in_array = [&](int32_t r, int32_t col) {
        for (const Area& a : arrays)
            if (inside(a, r, col)) return true;
        return false;
    };
    bool counted = false;
    const bool ok = for_each_row(sheet.child("sheetData"), [&](pugi::xml_node row, int32_t r) {
        // counted tells the caller that positions in the area rest on counting, because a row or
        // cell up to the area's end has no reference of its own. Rows above the area matter too,
        // as later numbers are counted on from them.
        if (!row.attribute("r") && r <= area.row2) counted = true;
        if (r < area.row1 || r > area.row2) return true;
        return for_each_cell(row, r, [&](pugi::xml_node c, int32_t col) {
            if (!c.attribute("r") && col <= area.col2) counted = true;
            if (col < area.col1 || col > area.col2) return true;
            PlacedCell p;
            p.row = r;
            p.column = col;
            const std::string type = c.attribute("t").value();
            pugi::xml_node v = c.child("v");
            // A formula's value is its v (an inline string's is); a formula
            // with none, or an empty one, was not computed, unless it is the
            // empty text of a computed workbook. No formula's stored value
            // is current in a workbook to be recomputed.
            const bool valued = type == "inlineStr" ? static_cast<bool>(c.child("is")) : v && *v.text().get() != '\0';
            const bool formula = c.child("f") || in_array(r, col);
            // Staleness is tested before the stored value is looked at, because an out-of-date
            // formula usually still has a value that looks good.
            if (formula && formula_stale(area.sheet, r, col)) {
                p.cell.kind = CellKind::kStale;
            } else if (formula && !valued) {
                if (type == "str" && v && computed()) return true;  // the empty text: an empty cell
                p.cell.kind = CellKind::kNoValue;
            } else if (type == "inlineStr") {
                p.cell.kind = CellKind::kText;
                p.cell.text = string_item_text(c.child("is"));
            } else if (type == "s") {
                // A cell with a type but no value is empty, for instance one with formatting
                // alone, and is left out of the result.
                if (!v) return true;
                const char* t = v.text().get();
                size_t idx = 0;
                const auto res = std::from_chars(t, t + std::strlen(t), idx);
                // The index must be a whole number within the shared strings; anything else is
                // reported as kBadString instead of reading past the end of the list.
                if (res.ec != std::errc() || *res.ptr != '\0' || idx >= shared_.size()) {
                    p.cell.kind = CellKind::kBadString;
                } else {
                    p.cell.kind = CellKind::kText;
                    p.cell.text = shared_[idx];
                }
            } else if (type == "str" || type == "d") {
                if (!v) return true;
                p.cell.kind = CellKind::kText;
                p.cell.text = v.text().get();
            } else if (type == "e") {
                p.cell.kind = CellKind::kError;
                p.cell.text = v.text().get();
            } else {  // "n", "b" or none: a number
                if (!v) return true;
                const std::string t = trim(v.text().get());
                double x = 0;
                const auto res = std::from_chars(t.data(), t.data() + t.size(), x);
                // NaN and infinity read as numbers, but no model value is one.
                if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(x)) {
                    // The text that did not parse is kept with the error, so it can be shown to
                    // the user.
                    p.cell.kind = CellKind::kError;
                    p.cell.text = t;
                } else {
                    p.cell.kind = CellKind::kNumber;
                    p.cell.number = x;
                }
            }
            cells.push_back(std::move(p));
            return true;
        });
    });
    if (!ok) {
        cells.clear();
        return kFailed;
    }
    auto in_order = [](const PlacedCell& a, const PlacedCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    // The file may hold rows or cells out of order, while first_gap and the callers need reading
    // order. A stable sort leaves cells with the same place in file order.
    std::stable_sort(cells.begin(), cells.end(), in_order);
    // An array formula not computed may have left its other cells out (a
    // one-cell array is its own formula cell, read above).
    std::vector<PlacedCell> unwritten;
    for (const Area& a : arrays) {
        if (a.cells() == 1) continue;
        // The part of the array that lies in the area read. Only that part is searched, so a hole
        // outside the area does not affect this read. The cells taken stay sorted, as first_gap
        // requires.
        Area part = a;
        part.row1 = std::max(a.row1, area.row1);
        part.row2 = std::min(a.row2, area.row2);
        part.col1 = std::max(a.col1, area.col1);
        part.col2 = std::min(a.col2, area.col2);
        if (part.row1 > part.row2 || part.col1 > part.col2) continue;
        std::vector<PlacedCell> taken;
        for (const PlacedCell& c : cells)
            if (inside(part, c.row, c.column)) taken.push_back(c);
        PlacedCell gap;
        if (first_gap(part, taken, gap.row, gap.column)) {
            // One placeholder at the first hole is added per array, enough to keep the missing
            // values from passing as empty cells. The array's own first cell, which holds the
            // formula, decides between out of date and not computed, even when it lies outside the
            // area read.
            gap.cell.kind = formula_stale(area.sheet, a.row1, a.col1) ? CellKind::kStale : CellKind::kNoValue;
            unwritten.push_back(gap);
        }
    }
    if (!unwritten.empty()) {
        // The placeholders are added after the loop, so that the hole of one array does not fill
        // the gap of another, and then sorted into place.
        cells.insert(cells.end(), unwritten.begin(), unwritten.end());
        std::stable_sort(cells.begin(), cells.end(), in_order);
    }
    if (notes) {
        notes->counted = counted;
        // cells now includes the placeholders, so this gap is a truly empty cell. It is marked as
        // merged when a merged area covers it and it is not that area's first cell, the one that
        // holds the merged value. Zeros mean there is no empty cell.
        if (first_gap(area, cells, notes->empty_row, notes->empty_column)) {
            for (const Area& m : areas_of(sheet, "mergeCells", "mergeCell", nullptr))
                if (inside(m, notes->empty_row, notes->empty_column) &&
                    (notes->empty_row != m.row1 || notes->empty_column != m.col1))
                    notes->merged = true;
        } else {
            notes->empty_row = notes->empty_column = 0;
        }
    }
    return kOk;
}

namespace {

void set_cell_value(pugi::xml_node c, const Cell& v) {
    // The type and all children go first, so an old formula or rich text cannot stay beside the
    // new value. Other attributes, the style among them, are kept, so the cell keeps its
    // formatting.
    c.remove_attribute("t");
    while (pugi::xml_node child = c.first_child()) c.remove_child(child);
    switch (v.kind) {
    case CellKind::kEmpty:
    case CellKind::kNoValue:
    case CellKind::kStale:
    case CellKind::kBadString:
        // These kinds have no value to store; the cell is left without content.
        break;
    case CellKind::kNumber:
        if (std::isfinite(v.number)) {
            c.append_child("v").text().set(number_text(v.number).c_str());
        } else {
            // A stored number cannot be infinite or NaN, so such a value becomes an error cell
            // that spreadsheet programs can show.
            c.append_attribute("t") = "e";
            c.append_child("v").text().set("#NUM!");
        }
        break;
    case CellKind::kText: {
        const std::string text = xml_safe(v.text);
        // Text is stored in the cell itself, so the shared strings part need not be changed;
        // string_item_text reads it back the same way.
        c.append_attribute("t") = "inlineStr";
        pugi::xml_node t = c.append_child("is").append_child("t");
        if (!text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) ||
                              std::isspace(static_cast<unsigned char>(text.back()))))
            t.append_attribute("xml:space") = "preserve";
        t.text().set(text.c_str());
        break;
    }
    case CellKind::kError:
        c.append_attribute("t") = "e";
        c.append_child("v").text().set(xml_safe(v.text).c_str());
        break;
    }
}

}  // namespace

// Puts the values into area row by row and changes the sheet in memory only; save writes it to the
// file. Values beyond the area's cells are ignored, and cells beyond the values stay as they are
// (blank_from clears them). An array formula, merged area or table that the cells belong to is not
// looked at.
int32_t Workbook::write(const Area& area, const std::vector<Cell>& values) {
    if (values.empty()) return kOk;
    Sheet* sh = nullptr;
    if (const int32_t s = load_sheet(area.sheet, sh); s != kOk) return s;
    pugi::xml_node data = sh->doc.document_element().child("sheetData");
    // The rows of the sheet by number, with their numbers written out.
    std::map<int32_t, pugi::xml_node> rows;
    if (!for_each_row(data, [&](pugi::xml_node row, int32_t r) {
            // Two rows with the same number make the place to write ambiguous, so the walk is
            // stopped and the write refused before any cell is changed.
            if (rows.count(r)) return false;
            rows[r] = row;
            return true;
        }))
        return kFailed;
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(values.size()), area.cells());
    const int64_t width = area.columns();
    for (int64_t k = 0; k < n; ++k) {
        // Example: in B2:D5 the width is 3, so value k = 4 goes to row 2 + 4 / 3 = 3 and column 2
        // + 4 % 3 = 3, the cell C3.
        const int32_t r = static_cast<int32_t>(area.row1 + k / width);
        const int32_t col = static_cast<int32_t>(area.col1 + k % width);
        pugi::xml_node row;
        // The first row at or after r: either the row itself or the one to insert before, which
        // keeps rows ascending as spreadsheet programs expect. A row without a number directly
        // follows its predecessor, so no new row falls in front of one and the counted numbers
        // still hold.
        auto it = rows.lower_bound(r);
        if (it != rows.end() && it->first == r) {
            row = it->second;
        } else {
            row = it == rows.end() ? data.append_child("row") : data.insert_child_before("row", it->second);
            row.append_attribute("r") = r;
            rows[r] = row;
        }
        if (!row.attribute("r")) row.append_attribute("r") = r;
        // The cell: found, or inserted before the first cell to its right.
        pugi::xml_node cell, before;
        // Finding the cell stops the walk by returning false, which looks like a malformed row;
        // the test of cell tells the two apart.
        if (!for_each_cell(row, r, [&](pugi::xml_node c, int32_t cc) {
                if (cc == col) {
                    cell = c;
                    return false;
                }
                if (cc > col && !before) before = c;
                return true;
            }) &&
            !cell)
            return kFailed;
        if (!cell) {
            cell = before ? row.insert_child_before("c", before) : row.append_child("c");
            cell.append_attribute("r") = (column_letters(col) + std::to_string(r)).c_str();
        } else if (!cell.attribute("r")) {
            cell.prepend_attribute("r") = (column_letters(col) + std::to_string(r)).c_str();
        }
        set_cell_value(cell, values[static_cast<size_t>(k)]);
        // The row's span hint may no longer hold.
        row.remove_attribute("spans");
    }
    sh->changed = true;
    Area done = area;
    // The area recorded covers the rows written: 5 values in B2:D5 give row 2 + 4 / 3 = 3, so
    // B2:D3, which includes D3 although it got no value. That can only refuse a formula too many.
    // When the values do not fill the first row the columns are narrowed as well: 2 values give
    // B2:C2.
    done.row2 = static_cast<int32_t>(area.row1 + (n - 1) / width);
    if (n < width) done.col2 = static_cast<int32_t>(area.col1 + n - 1);
    note_written(done);
    return kOk;
}

// Empties the cells of area from position first on, counted from 0 row by row; with first = 5 in
// B2:D5, C3 (4) is kept and D3 (5) is emptied. It visits cells that exist and creates none, so
// blanking whole columns does not make the sheet grow.
int32_t Workbook::blank_from(const Area& area, int64_t first) {
    Sheet* sh = nullptr;
    if (const int32_t s = load_sheet(area.sheet, sh); s != kOk) return s;
    bool any = false;
    const int64_t width = area.columns();
    const bool ok = for_each_row(sh->doc.document_element().child("sheetData"), [&](pugi::xml_node row, int32_t r) {
        if (r < area.row1 || r > area.row2) return true;
        return for_each_cell(row, r, [&](pugi::xml_node c, int32_t col) {
            if (col < area.col1 || col > area.col2) return true;
            if ((int64_t{r} - area.row1) * width + (col - area.col1) < first) return true;
            // A cell that is already empty does not count as a change. Without this, blanking an
            // empty range would have the file saved and its formulas marked out of date for
            // nothing.
            if (!c.first_child() && !c.attribute("t")) return true;
            set_cell_value(c, Cell{});
            any = true;
            return true;
        });
    });
    if (!ok) return kFailed;
    if (any) {
        sh->changed = true;
        note_written(area);
    }
    return kOk;
}

namespace {

// Longest record kept in the defined name (spreadsheet programs take
// formulas of up to 8192 characters).
constexpr size_t kRecordRoom = 8000;
// How deep formulas reading formulas (and names naming names) are
// followed; a longer chain counts as out of date.
constexpr int32_t kFollowDepth = 1000;

bool overlap(const Area& a, const Area& b) {
    return a.sheet == b.sheet && a.row1 <= b.row2 && b.row1 <= a.row2 && a.col1 <= b.col2 && b.col1 <= a.col2;
}

bool contains(const Area& outer, const Area& a) {
    return outer.sheet == a.sheet && outer.row1 <= a.row1 && a.row2 <= outer.row2 && outer.col1 <= a.col1 &&
           a.col2 <= outer.col2;
}

// One side of a reference: $A$1, A1, A, $A, 1 or $1, with its anchors.
struct RefPart {
    int32_t row = 0, column = 0;
    bool has_row = false, has_column = false, fixed_row = false, fixed_column = false;
};

bool parse_ref_part(const std::string& s, RefPart& p) {
    p = RefPart{};
    bool fixed[2] = {false, false};
    if (!parse_cell(s, p.row, p.column, p.has_row, p.has_column, fixed)) return false;
    p.fixed_row = fixed[0];
    p.fixed_column = fixed[1];
    return true;
}

// Moves the relative sides of p by the shift of a shared formula's cell;
// false when it leaves the sheet, or when p must be absolute (in a name)
// and is not.
bool shift_part(RefPart& p, int32_t drow, int32_t dcol, bool absolute_only) {
    // A name's relative reference is meant from the cell that uses the name, which is not known
    // here, so the caller takes such a name as out of date. For a shared formula the shift
    // applies: A2 with drow 3 becomes A5, while A$2 stays.
    if ((p.has_row && !p.fixed_row) || (p.has_column && !p.fixed_column)) {
        if (absolute_only) return false;
    }
    if (p.has_row && !p.fixed_row) {
        const int64_t r = int64_t{p.row} + drow;
        if (r < 1 || r > kMaxRows) return false;
        p.row = static_cast<int32_t>(r);
    }
    if (p.has_column && !p.fixed_column) {
        const int64_t c = int64_t{p.column} + dcol;
        if (c < 1 || c > kMaxColumns) return false;
        p.column = static_cast<int32_t>(c);
    }
    return true;
}

bool word_char(char ch) {
    const unsigned char u = static_cast<unsigned char>(ch);
    // "$" and "." belong to words so that "$A$1" and "1.5" each come as one piece; bytes from 0x80
    // up let names in UTF-8 through. ":", "!" and "(" end a word, and references_stale looks at
    // them to decide what the word was.
    return std::isalnum(u) || ch == '_' || ch == '.' || ch == '\\' || ch == '$' || u >= 0x80;
}

// Skips a text literal that starts at i ("..." with "" inside).
void skip_text(const std::string& t, size_t& i) {
    // Leaves i just after the closing quote, or at the end of the text when the literal is not
    // closed. In "a""b" the doubled quote is stepped over as one character of the literal.
    for (++i; i < t.size(); ++i) {
        if (t[i] != '"') continue;
        if (i + 1 < t.size() && t[i + 1] == '"') {
            ++i;
            continue;
        }
        ++i;
        return;
    }
}

std::string upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

// Renews the hidden defined name that tells a later open which areas were written since the
// workbook was last calculated. The old record goes first, from the document and from names_, so
// repeated saves leave one. Without a new record, the mark for recalculation makes the next open
// take every formula as out of date.
void Workbook::record_written() {
    pugi::xml_node root = impl_->workbook.document_element();
    pugi::xml_node names = root.child("definedNames");
    for (pugi::xml_node n = names.child("definedName"); n;) {
        pugi::xml_node next = n.next_sibling("definedName");
        if (std::strcmp(n.attribute("name").value(), kWrittenName) == 0 && !n.attribute("localSheetId"))
            names.remove_child(n);
        n = next;
    }
    names_.erase(std::remove_if(names_.begin(), names_.end(),
                                [](const DefinedName& n) { return n.local_sheet < 0 && n.name == kWrittenName; }),
                 names_.end());
    if (foreign_stale_ || written_.empty()) return;
    // Areas inside others say nothing more.
    std::vector<Area> kept;
    for (size_t i = 0; i < written_.size(); ++i) {
        bool inner = false;
        for (size_t j = 0; j < written_.size() && !inner; ++j)
            inner = j != i && contains(written_[j], written_[i]) && (!contains(written_[i], written_[j]) || j < i);
        if (!inner) kept.push_back(written_[i]);
    }
    auto text_of = [&](const std::vector<Area>& areas) {
        std::string t;
        for (const Area& a : areas)
            t += (t.empty() ? "" : ",") + reference(sheets_[static_cast<size_t>(a.sheet)], a);
        return t;
    };
    std::string text = text_of(kept);
    if (text.size() > kRecordRoom) {
        // Too many areas to name: each sheet's bounding area (more formulas
        // refused, none read stale).
        std::map<int32_t, Area> boxes;
        for (const Area& a : kept) {
            // emplace returns the sheet's existing box or a fresh one equal to a; the lines below
            // then widen it.
            auto [it, fresh] = boxes.emplace(a.sheet, a);
            Area& b = it->second;
            b.row1 = std::min(b.row1, a.row1), b.row2 = std::max(b.row2, a.row2);
            b.col1 = std::min(b.col1, a.col1), b.col2 = std::max(b.col2, a.col2);
        }
        kept.clear();
        for (const auto& [sheet, b] : boxes) kept.push_back(b);
        text = text_of(kept);
        if (text.size() > kRecordRoom) {
            // No record: the mark alone refuses every formula.
            foreign_stale_ = true;
            return;
        }
    }
    // The areas stay in written_ after the save, because the stored values of formulas that read
    // them are still the old ones until a spreadsheet program recalculates the file.
    written_ = kept;
    if (!names) {
        // The workbook part has a fixed order of elements, and spreadsheet programs may refuse a
        // file that breaks it. definedNames goes after the last of these three that is present.
        pugi::xml_node after;
        for (const char* name : {"sheets", "functionGroups", "externalReferences"})
            if (pugi::xml_node n = root.child(name)) after = n;
        names = after ? root.insert_child_after("definedNames", after) : root.append_child("definedNames");
    }
    pugi::xml_node n = names.append_child("definedName");
    n.append_attribute("name") = kWrittenName;
    n.append_attribute("hidden") = "1";
    n.text().set(text.c_str());
    names_.push_back(DefinedName{kWrittenName, -1, text});
}

// Builds a sheet's formulas once: cells by row and column, plus the areas of array formulas.
// nullptr means the sheet could not be loaded or is malformed, and the callers then answer "out of
// date". The pointer leads into formulas_ and holds until note_written empties it.
const Workbook::SheetFormulas* Workbook::formulas_of(int32_t sheet) {
    if (const auto it = formulas_.find(sheet); it != formulas_.end()) return &it->second;
    Sheet* sh = nullptr;
    if (load_sheet(sheet, sh) != kOk) return nullptr;
    SheetFormulas index;
    // Shared formulas: their first cell's text and place by group.
    std::map<std::string, std::tuple<std::string, int32_t, int32_t>> groups;
    std::vector<std::tuple<int32_t, int32_t, std::string>> members;
    const bool ok = for_each_row(sh->doc.document_element().child("sheetData"), [&](pugi::xml_node row, int32_t r) {
        return for_each_cell(row, r, [&](pugi::xml_node c, int32_t col) {
            const pugi::xml_node f = c.child("f");
            if (!f) return true;
            const std::string type = f.attribute("t").value();
            const std::string text = f.text().get();
            Formula formula;
            formula.text = text;
            if (type == "shared") {
                const std::string group = f.attribute("si").value();
                // The cell that has the text or a ref is the group's first; the others carry just
                // the group number. All are kept in members and settled after the walk, so the
                // order of the cells in the file does not matter.
                if (!text.empty() || f.attribute("ref")) groups[group] = {text, r, col};
                members.emplace_back(r, col, group);
                return true;
            }
            if (type == "array") {
                Area a;
                if (parse_area(f.attribute("ref").value(), a)) {
                    a.sheet = sheet;
                    // An array formula goes into both lists: arrays finds it from any cell of its
                    // area, and cells, filled below, from its first cell.
                    index.arrays.emplace_back(a, formula);
                }
            } else if (type == "dataTable") {
                formula.unknown = true;
            }
            index.cells[{r, col}] = formula;
            return true;
        });
    });
    for (const auto& [r, col, group] : members) {
        Formula formula;
        const auto g = groups.find(group);
        if (g == groups.end()) {
            formula.unknown = true;
        } else {
            formula.text = std::get<0>(g->second);
            // Example: a group starts in C2 with the text A2*2. For its member in C5 drow is 3 and
            // dcol 0, so the text is read as A5*2. The first cell itself gets 0 and 0.
            formula.drow = r - std::get<1>(g->second);
            formula.dcol = col - std::get<2>(g->second);
        }
        index.cells[{r, col}] = formula;
    }
    if (!ok) return nullptr;
    return &(formulas_[sheet] = std::move(index));
}

// The entry for read: tells whether a formula cell depends, directly or through other formulas, on
// a cell written since the last calculation. stale_at does the search and sets too_deep_ when it
// gave up; only then is the slower way below taken.
bool Workbook::formula_stale(int32_t sheet, int32_t row, int32_t column) {
    too_deep_ = false;
    const bool stale = stale_at(sheet, row, column, 0);
    if (!too_deep_) return stale;
    // A chain of formulas longer than the depth followed (a running total
    // down a column): a formula found stale on its way may be so for that
    // alone (one found current is, whatever the way). Look at the sheet's
    // formulas from its first on, then from its last, so that each look
    // stops at a formula looked at already; what a chain still too long
    // leaves counts as out of date.
    const SheetFormulas* index = formulas_of(sheet);
    if (index == nullptr) return true;
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (const auto& [place, f] : index->cells) cells.push_back(place);
    for (int pass = 0; pass < 2 && too_deep_; ++pass) {
        // Entries of 1 (current) were reached by following everything to its end and can be kept.
        // The others may come from giving up, so they are dropped before each pass.
        for (auto it = staleness_.begin(); it != staleness_.end();)
            it = it->second == 1 ? std::next(it) : staleness_.erase(it);
        too_deep_ = false;
        if (pass == 1) std::reverse(cells.begin(), cells.end());
        // In a running total B3 = B2 + A3 over thousands of rows, a look from the top finds the
        // row above already settled and goes one step deep. Totals that run upwards need the
        // second pass from the bottom. The results stay in staleness_, where the last call finds
        // them.
        for (const auto& [r, c] : cells) stale_at(sheet, r, c, 0);
    }
    return stale_at(sheet, row, column, 0);
}

// Answers for one cell and remembers it in staleness_: 1 current, 2 out of date, 3 being looked
// at. With nothing written, no formula is out of date and the search ends at once. A cell without
// a formula counts as current; area_stale has compared the area read with those written.
bool Workbook::stale_at(int32_t sheet, int32_t row, int32_t column, int32_t depth) {
    if (foreign_stale_) return true;
    if (written_.empty()) return false;
    if (depth > kFollowDepth) {
        too_deep_ = true;
        return true;
    }
    const auto key = std::make_tuple(sheet, row, column);
    if (const auto it = staleness_.find(key); it != staleness_.end()) return it->second != 1;  // 3: a cycle
    const SheetFormulas* index = formulas_of(sheet);
    if (index == nullptr) return true;
    const Formula* formula = nullptr;
    if (const auto it = index->cells.find({row, column}); it != index->cells.end()) formula = &it->second;
    for (size_t i = 0; formula == nullptr && i < index->arrays.size(); ++i)
        if (inside(index->arrays[i].first, row, column)) formula = &index->arrays[i].second;
    if (formula == nullptr) return false;  // a value
    const Formula f = *formula;  // the index may be rebuilt by a nested look
    // Set before the references are followed: a formula that leads back to this cell finds the 3
    // and counts as out of date, so a circle of references ends instead of recursing.
    staleness_[key] = 3;
    const bool stale = f.unknown || references_stale(f.text, sheet, f.drow, f.dcol, depth, false);
    staleness_[key] = stale ? 2 : 1;
    return stale;
}

// First the direct case, a written cell inside the area, then the formula cells in it. A cell
// covered by an array formula has no entry of its own, so arrays that overlap the area are
// followed through their first cell.
bool Workbook::area_stale(const Area& area, int32_t depth) {
    for (const Area& w : written_)
        if (overlap(w, area)) return true;
    const SheetFormulas* index = formulas_of(area.sheet);
    if (index == nullptr) return true;
    // The formula cells inside the area, each followed in turn.
    std::vector<std::pair<int32_t, int32_t>> inner;
    // The index is ordered by row, then column, so the walk starts at the area's first row and
    // ends after its last; for whole columns it passes the formula cells, not every row of the
    // sheet.
    for (auto it = index->cells.lower_bound({area.row1, 0}); it != index->cells.end() && it->first.first <= area.row2;
         ++it)
        if (it->first.second >= area.col1 && it->first.second <= area.col2) inner.push_back(it->first);
    for (const auto& [a, f] : index->arrays)
        if (overlap(a, area)) inner.emplace_back(a.row1, a.col1);
    // The places were collected first because stale_at goes on recursively; depth grows by one
    // here, for each formula that reads another.
    for (const auto& [r, c] : inner)
        if (stale_at(area.sheet, r, c, depth + 1)) return true;
    return false;
}

// Reads a formula's text from left to right and checks each reference it meets, without working
// out the formula. Operators and brackets are skipped. Whatever it cannot follow (an unknown sheet
// or name, another workbook, a table) gives true: a value is refused rather than one that may be
// old given out. false means that all references were followed and none leads to a written cell.
bool Workbook::references_stale(const std::string& t, int32_t sheet, int32_t drow, int32_t dcol, int32_t depth,
                                bool in_name) {
    if (depth > kFollowDepth) {
        too_deep_ = true;
        return true;
    }
    const size_t n = t.size();
    size_t i = 0;
    auto word = [&]() {
        const size_t b = i;
        while (i < n && word_char(t[i])) ++i;
        return t.substr(b, i - b);
    };
    while (i < n) {
        const char ch = t[i];
        if (ch == '"') {
            skip_text(t, i);
            continue;
        }
        // Another workbook, or a table's columns: not followed.
        if (ch == '[') return true;
        if (ch == '{') {  // an array of constants
            while (i < n && t[i] != '}') {
                if (t[i] == '"') skip_text(t, i);
                else ++i;
            }
            continue;
        }
        if (ch == '#') {  // an error value
            for (++i; i < n && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '/' || t[i] == '_'); ++i) {
            }
            if (i < n && (t[i] == '!' || t[i] == '?')) ++i;
            continue;
        }
        int32_t target = sheet;
        // Set when the word had a sheet before it. Such a word is a reference or that sheet's own
        // name, so the tests for functions, numbers and TRUE or FALSE are skipped.
        bool qualified = false;
        std::string w;
        if (ch == '\'') {
            std::string name;
            for (++i;; ++i) {
                if (i >= n) return true;
                if (t[i] == '\'') {
                    if (i + 1 < n && t[i + 1] == '\'') {
                        name += '\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += t[i];
            }
            if (i >= n || t[i] != '!') return true;
            ++i;
            target = find_sheet(name);
            if (target < 0) return true;
            qualified = true;
            w = word();
        } else if (!word_char(ch)) {
            ++i;
            continue;
        } else {
            w = word();
            if (i < n && t[i] == '!') {
                target = find_sheet(w);
                if (target < 0) return true;
                ++i;
                qualified = true;
                w = word();
            }
        }
        if (w.empty()) return true;
        // This comes before the test for cells because some functions look like one: LOG10 is also
        // a cell in column LOG. The arguments are not skipped; the loop goes on at the bracket and
        // reads them like the rest.
        if (!qualified && i < n && t[i] == '(') {
            std::string f = upper(w);
            for (const char* prefix : {"_XLFN.", "_XLWS."})
                if (f.rfind(prefix, 0) == 0) f.erase(0, std::strlen(prefix));
            // Functions that make their references from values.
            if (f == "INDIRECT" || f == "OFFSET") return true;
            continue;
        }
        RefPart a;
        const bool part = parse_ref_part(w, a);
        const bool range = i < n && t[i] == ':';
        const bool digit = std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '.';
        // "3" alone also parses as a row, but is a row only in a range such as "3:5"; otherwise it
        // is a number. For "1.5E+3" the word ends at the "+", so the sign and the digits after it
        // are passed over here.
        if (!qualified && digit && !(part && range)) {
            // A number (with an exponent's sign after the E).
            if ((w.back() == 'E' || w.back() == 'e') && i < n && (t[i] == '+' || t[i] == '-')) {
                ++i;
                while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
            }
            continue;
        }
        if (!qualified && !range && (upper(w) == "TRUE" || upper(w) == "FALSE")) continue;
        RefPart b = a;
        if (part && range) {
            ++i;
            const std::string w2 = word();
            // A "!" after the second word means the two words were sheets, as in A1:B2!C3, a range
            // over several sheets, which is not followed. The two sides must also be of the same
            // form, as in parse_area.
            if ((i < n && t[i] == '!') || !parse_ref_part(w2, b) || b.has_row != a.has_row ||
                b.has_column != a.has_column)
                return true;
        } else if (!part || !a.has_row || !a.has_column) {
            // A defined name: the sheet's own, then the workbook's.
            const DefinedName* found = find_name(w, target, !qualified, false);
            if (found == nullptr) return true;
            std::string formula = found->formula;
            if (!formula.empty() && formula[0] == '=') formula.erase(0, 1);
            // The name's formula has no shift of its own, and in_name makes relative references in
            // it count as out of date. The depth grows by one, so names that name each other come
            // to an end at kFollowDepth.
            if (references_stale(formula, target, 0, 0, depth + 1, true)) return true;
            continue;
        }
        if (!shift_part(a, drow, dcol, in_name) || !shift_part(b, drow, dcol, in_name)) return true;
        Area area;
        area.sheet = target;
        // The corners are put in order after the shift, which can swap them: A2:A$4 moved down 5
        // rows has the rows 7 and 4, and the area is 4 to 7. A missing row or column means the
        // whole sheet in that direction.
        area.row1 = a.has_row ? std::min(a.row, b.row) : 1;
        area.row2 = a.has_row ? std::max(a.row, b.row) : static_cast<int32_t>(kMaxRows);
        area.col1 = a.has_column ? std::min(a.column, b.column) : 1;
        area.col2 = a.has_column ? std::max(a.column, b.column) : static_cast<int32_t>(kMaxColumns);
        if (area_stale(area, depth)) return true;
    }
    return false;
}

// Writes the changed sheets, the record and the mark for recalculation into the file. With no
// sheet changed the file is not touched and the result is kOk. The record comes first, because it
// can add definedNames, which decides where calcPr goes, and because the workbook part is
// serialized after both.
int32_t Workbook::save() {
    if (!impl_->archive) return kFailed;
    bool any = false;
    for (auto& [i, sh] : loaded_) any = any || sh->changed;
    if (!any) return kOk;

    record_written();
    // Recalculate formulas on load: the cells they read have changed.
    pugi::xml_node root = impl_->workbook.document_element();
    pugi::xml_node calc = root.child("calcPr");
    if (!calc) {
        pugi::xml_node after;
        for (const char* name : {"sheets", "functionGroups", "externalReferences", "definedNames"})
            if (pugi::xml_node n = root.child(name)) after = n;
        calc = after ? root.insert_child_after("calcPr", after) : root.append_child("calcPr");
    }
    if (!calc.attribute("fullCalcOnLoad")) calc.append_attribute("fullCalcOnLoad");
    calc.attribute("fullCalcOnLoad") = "1";

    // The calculation chain names formula cells, some of which may now be
    // values: drop it (the spreadsheet program rebuilds it).
    std::string chain_part;
    pugi::xml_node rels_root = impl_->workbook_rels.document_element();
    for (pugi::xml_node r = rels_root.child("Relationship"); r;) {
        pugi::xml_node next = r.next_sibling("Relationship");
        if (ends_with(r.attribute("Type").value(), "/calcChain")) {
            chain_part = join_part(dir_of(workbook_part_), r.attribute("Target").value());
            rels_root.remove_child(r);
        }
        r = next;
    }
    std::string content_types;
    if (!chain_part.empty()) {
        std::string text;
        if (read_part("[Content_Types].xml", text, false) != kOk) return kFailed;
        pugi::xml_document ct;
        if (!text.empty() && ct.load_buffer(text.data(), text.size(), kParseFlags)) {
            pugi::xml_node t = ct.document_element();
            for (pugi::xml_node o = t.child("Override"); o;) {
                pugi::xml_node next = o.next_sibling("Override");
                // The content types must not go on naming a part that is no longer in the package.
                // PartName starts with "/", which join_part removes, so both names have the same
                // form.
                if (join_part("", o.attribute("PartName").value()) == chain_part) t.remove_child(o);
                o = next;
            }
            content_types = serialize(ct);
        }
    }

    // Parts to replace; the buffers live until the archive is closed.
    std::vector<std::pair<std::string, std::string>> parts;
    parts.emplace_back(workbook_part_, serialize(impl_->workbook));
    parts.emplace_back(impl_->workbook_rels_part, serialize(impl_->workbook_rels));
    if (!content_types.empty()) parts.emplace_back("[Content_Types].xml", content_types);
    for (auto& [i, sh] : loaded_)
        if (sh->changed) parts.emplace_back(sheet_parts_[static_cast<size_t>(i)], serialize(sh->doc));

    // The new package is made in memory from the file's bytes, then written
    // whole through a temporary beside the file (write_whole_file): a failed
    // write or a termination signal leaves the user's workbook as it was and
    // no temporary behind, and through a symbolic link the file it leads to
    // is replaced while the link stays a link.
    std::string bytes;
    if (!read_whole_file(path_, bytes)) return kFailed;
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 means that libzip does not own the buffer, so bytes must stay alive and unchanged
    // until package has been freed.
    zip_source_t* package = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerr);
    zip_error_fini(&zerr);
    if (!package) return kFailed;
    // The archive opened from package takes over one reference and gives it up when closed or
    // discarded. This second one is ours, and is what fail and the normal way free.
    zip_source_keep(package);  // it holds the new package after the close
    auto fail = [&]() {
        zip_source_free(package);
        return kFailed;
    };
    zip_t* out = zip_open_from_source(package, 0, nullptr);
    if (!out) return fail();
    for (const auto& [name, data] : parts) {
        zip_source_t* src = zip_source_buffer(out, data.data(), data.size(), 0);
        if (!src) {
            zip_discard(out);
            return fail();
        }
        if (zip_file_add(out, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // libzip takes over src only when the add succeeds, so on failure it is freed here.
            zip_source_free(src);
            zip_discard(out);
            return fail();
        }
    }
    if (!chain_part.empty()) {
        const zip_int64_t idx = zip_name_locate(out, chain_part.c_str(), 0);
        if (idx >= 0) zip_delete(out, static_cast<zip_uint64_t>(idx));
    }
    if (zip_close(out) != 0) {
        // A failed zip_close leaves the archive open; it has to be discarded to be released.
        zip_discard(out);
        return fail();
    }
    zip_stat_t written;
    zip_stat_init(&written);
    std::string package_bytes;
    if (zip_source_stat(package, &written) != 0 || !(written.valid & ZIP_STAT_SIZE) || zip_source_open(package) != 0)
        return fail();
    package_bytes.resize(written.size);
    const zip_int64_t got = zip_source_read(package, package_bytes.data(), written.size);
    zip_source_close(package);
    zip_source_free(package);
    // A short read would mean a cut-off package, so it is refused before the user's file is
    // replaced.
    if (got < 0 || static_cast<zip_uint64_t>(got) != written.size) return kFailed;
    if (!write_whole_file(path_.c_str(), package_bytes.data(), package_bytes.size())) return kFailed;
    // Cleared only now that the file has been replaced: after a failure above, the flags are still
    // set and a later save tries the same changes again.
    for (auto& [i, sh] : loaded_) sh->changed = false;
    // Later reads of sheets not yet loaded come from the new file.
    zip_discard(impl_->archive);
    int err = 0;
    // The old handle still belonged to the file as it was before the save. If the new file cannot
    // be opened, archive is null and the result is kFailed, although the changes are already in
    // the file.
    impl_->archive = zip_open(path_.c_str(), ZIP_RDONLY, &err);
    return impl_->archive ? kOk : kFailed;
}

}  // namespace xlsx
