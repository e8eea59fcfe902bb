// The spreadsheet link over .xlsx files: workbooks are made in each test
// (libxlsxwriter for ordinary ones, libzip for hand-written parts), and what
// the link writes is read back from the package's XML directly.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/file_locks.h"
#include "xlsx_workbook.h"
#include "xlsxlink.h"

namespace fs = std::filesystem;

namespace {

class XlsxLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("xlsxlink_test_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        ASSERT_NE(XLXINIT(link_), 0);
        ASSERT_NE(link_, 0);
    }
    void TearDown() override {
        XLXEXIT(link_);
        EXPECT_EQ(link_, 0);
        xlsx::set_part_limit(xlsx::kMaxPartBytes);
        fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // A workbook with a sheet "Data Sheet" (numbers in A2:C4, texts in E1:E4
    // with a blank E3, a number in E5) and a sheet "Other", and names of
    // every kind.
    std::string make_book(const std::string& name = "book.xlsx") {
        const std::string p = path(name);
        lxw_workbook* wb = workbook_new(p.c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Data Sheet");
        lxw_worksheet* other = workbook_add_worksheet(wb, "Other");
        for (int r = 1; r <= 3; ++r)
            for (int c = 0; c < 3; ++c) worksheet_write_number(ws, r, c, r * 10 + c, nullptr);
        worksheet_write_string(ws, 0, 4, " ab-c", nullptr);
        worksheet_write_string(ws, 1, 4, "x y", nullptr);
        worksheet_write_string(ws, 3, 4, "last", nullptr);
        worksheet_write_number(ws, 4, 4, 7, nullptr);
        worksheet_write_string(ws, 5, 0, "text", nullptr);
        worksheet_write_number(other, 0, 0, 99, nullptr);
        workbook_define_name(wb, "Demand", "='Data Sheet'!$A$2:$C$4");
        workbook_define_name(wb, "Names", "='Data Sheet'!$E$1:$E$5");
        workbook_define_name(wb, "Mixed", "='Data Sheet'!$A$4:$A$6");
        workbook_define_name(wb, "Out", "='Data Sheet'!$G$1:$H$3");
        workbook_define_name(wb, "Small", "='Data Sheet'!$J$1:$J$2");
        workbook_define_name(wb, "Two", "='Data Sheet'!$A$1:$A$2,'Data Sheet'!$C$1:$C$2");
        workbook_define_name(wb, "Other!Local", "=Other!$A$1");
        EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
        return p;
    }

    // A package of the given parts (name -> text), written with libzip.
    std::string make_package(const std::string& name, const std::map<std::string, std::string>& parts) {
        const std::string p = path(name);
        int err = 0;
        zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        EXPECT_NE(z, nullptr);
        for (const auto& [part, text] : parts) {
            zip_source_t* s = zip_source_buffer(z, text.data(), text.size(), 0);
            zip_file_add(z, part.c_str(), s, ZIP_FL_OVERWRITE);
        }
        EXPECT_EQ(zip_close(z), 0);
        return p;
    }

    // A minimal workbook of one sheet "S" with the given sheetData content
    // (and tail after it, such as merged areas).
    std::string make_raw(const std::string& name, const std::string& sheet_data,
                         const std::string& names = "<definedName name=\"R\">S!$A$1:$B$3</definedName>",
                         const std::string& tail = "") {
        const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        return make_package(
            name,
            {{"_rels/.rels",
              "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
              "2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
             {"xl/workbook.xml", "<workbook " + ns + "><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                 "<definedNames>" + names + "</definedNames></workbook>"},
             {"xl/_rels/workbook.xml.rels",
              "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
              "2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
             {"xl/worksheets/sheet1.xml",
              "<worksheet " + ns + "><sheetData>" + sheet_data + "</sheetData>" + tail + "</worksheet>"}});
    }

    // A part of a package, read with libzip alone.
    static std::string part_text(const std::string& p, const std::string& part) {
        int err = 0;
        zip_t* z = zip_open(p.c_str(), ZIP_RDONLY, &err);
        if (!z) return {};
        std::string out;
        if (zip_file_t* f = zip_fopen(z, part.c_str(), 0)) {
            char buf[4096];
            for (zip_int64_t n; (n = zip_fread(f, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
            zip_fclose(f);
        }
        zip_discard(z);
        return out;
    }

    // The value of cell ref of the first sheet as stored: "n:<v>" for a
    // number, "s:<text>" for an inline string, "" when absent.
    static std::string stored_cell(const std::string& p, const std::string& ref) {
        const std::string text = part_text(p, "xl/worksheets/sheet1.xml");
        pugi::xml_document doc;
        doc.load_string(text.c_str());
        for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row"))
            for (pugi::xml_node c : row.children("c"))
                if (ref == c.attribute("r").value()) {
                    if (std::string(c.attribute("t").value()) == "inlineStr")
                        return "s:" + std::string(c.child("is").child("t").text().get());
                    return "n:" + std::string(c.child("v").text().get());
                }
        return "";
    }

    int32_t open(const std::string& p) { return XLXOPENFILE(link_, p.c_str()); }

    fs::path dir_;
    int32_t link_ = 0;
};

TEST_F(XlsxLinkTest, NoWorkbookIsActiveAtFirstAndOpenedOneIsActive) {
    char name[XLX_NAME_ROOM];
    EXPECT_EQ(XLXGETNAMEOFACTIVEWORKBOOK(link_, name), 0);
    EXPECT_STREQ(name, "");
    const std::string p = make_book();
    EXPECT_EQ(open(p + "   ") & 1, 1);  // trailing blanks of a padded name
    EXPECT_EQ(XLXGETNAMEOFACTIVEWORKBOOK(link_, name), 1);
    EXPECT_EQ(name, p);
    EXPECT_EQ(open(path("missing.xlsx")) & 1, 0);
    EXPECT_EQ(XLXGETNAMEOFACTIVEWORKBOOK(link_, name), 0);
    int32_t cells = 0;
    EXPECT_EQ(XLXGETCELLCOUNT(link_, "Demand", cells), XLX_LINK_FAILED);
}

TEST_F(XlsxLinkTest, RangesByNameAndReference) {
    ASSERT_EQ(open(make_book()), 1);
    struct Case {
        const char* range;
        int32_t status, cells;
    } cases[] = {
        {"Demand", 0, 9},          {"demand", 0, 9},           {"'Data Sheet'!$B$2:$B$4", 0, 3},
        {"'data sheet'!B2", 0, 1}, {"A1:B2", 0, 4},            {"Other!Local", 0, 1},
        {"Local", 0, 1},           {"Two", XLX_NOT_CONTIGUOUS, 0}, {"Nowhere", XLX_NO_RANGE, 0},
        {"Nope!A1", XLX_NO_RANGE, 0}, {"A0", XLX_NO_RANGE, 0}, {"XFE1", XLX_NO_RANGE, 0},
        {"A1048577", XLX_NO_RANGE, 0}, {"", XLX_NO_RANGE, 0},
    };
    for (const Case& c : cases) {
        int32_t cells = -1;
        EXPECT_EQ(XLXGETCELLCOUNT(link_, c.range, cells), c.status) << c.range;
        EXPECT_EQ(cells, c.cells) << c.range;
    }
    char sheet[XLX_NAME_ROOM];
    int32_t row = 0, column = 0, rows = 0, columns = 0;
    ASSERT_EQ(XLXGETRANGEINFO(link_, "Demand", sheet, row, column, rows, columns), 0);
    EXPECT_STREQ(sheet, "Data Sheet");
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(XLXGETRANGEINFO(link_, "Nowhere", sheet, row, column, rows, columns), XLX_NO_RANGE);

    char name[XLX_NAME_ROOM];
    row = 2, column = 2, rows = 3, columns = 1;
    ASSERT_EQ(XLXBUILDRANGE(link_, "Data Sheet", row, column, rows, columns, name), 1);
    EXPECT_STREQ(name, "'Data Sheet'!$B$2:$B$4");
    int32_t cells = 0;
    EXPECT_EQ(XLXGETCELLCOUNT(link_, name, cells), 0);
    EXPECT_EQ(cells, 3);
    // Past the sheet limits, or on an unknown sheet: no range.
    row = 1048576, column = 1, rows = 2, columns = 1;
    EXPECT_EQ(XLXBUILDRANGE(link_, "Data Sheet", row, column, rows, columns, name), 0);
    row = 1, column = 16384, rows = 1, columns = 2;
    EXPECT_EQ(XLXBUILDRANGE(link_, "Data Sheet", row, column, rows, columns, name), 0);
    row = 1, column = 1, rows = 1, columns = 1;
    EXPECT_EQ(XLXBUILDRANGE(link_, "Nope", row, column, rows, columns, name), 0);
    ASSERT_EQ(XLXBUILDRANGE(link_, "Other", row, column, rows, columns, name), 1);
    EXPECT_STREQ(name, "Other!$A$1");
}

TEST_F(XlsxLinkTest, ReadsValuesRowByRowAndRefusesText) {
    ASSERT_EQ(open(make_book()), 1);
    double v[16];
    int32_t capacity = 16, read = 0, cells = 0, more = 0;
    ASSERT_EQ(XLXGETVALUES(link_, "Demand", v, capacity, read, cells, more), 0);
    ASSERT_EQ(read, 9);
    EXPECT_EQ(cells, 9);
    EXPECT_EQ(more, 0);
    const double want[] = {10, 11, 12, 20, 21, 22, 30, 31, 32};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(v[k], want[k]);
    capacity = 4;
    ASSERT_EQ(XLXGETVALUES(link_, "Demand", v, capacity, read, cells, more), 0);
    EXPECT_EQ(read, 4);
    EXPECT_EQ(cells, 9);
    EXPECT_EQ(more, 1);
    // A4 is 30, A5 empty (skipped), A6 text: a read error, never 0.
    capacity = 16;
    EXPECT_EQ(XLXGETVALUES(link_, "Mixed", v, capacity, read, cells, more), XLX_BAD_CELL);
    EXPECT_EQ(XLXGETVALUES(link_, "Gone", v, capacity, read, cells, more), XLX_NO_RANGE);
}

TEST_F(XlsxLinkTest, ReadsNamesWithBlankCellsSkipped) {
    ASSERT_EQ(open(make_book()), 1);
    char names[4 * 8];
    int32_t capacity = 2, width = 8, count = 0;
    EXPECT_EQ(XLXGETSET(link_, "Names", names, capacity, width, count), XLX_BUFFER_SMALL);
    EXPECT_EQ(count, 4);
    capacity = 4;
    ASSERT_EQ(XLXGETSET(link_, "Names", names, capacity, width, count), 0);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::string(names, 32), " ab-c   x y     last    7       ");
    EXPECT_EQ(XLXGETSET(link_, "Two", names, capacity, width, count), XLX_NOT_CONTIGUOUS);
}

TEST_F(XlsxLinkTest, WritesMixedValuesAndSavesThroughTemporaryFile) {
    const std::string p = make_book();
    chmod(p.c_str(), 0640);
    ASSERT_EQ(open(p), 1);
    const double a = 1.5, b = -2;
    const char* t = "a<b & \"c\"";
    const char* u = " lead";
    const int32_t kinds[] = {0, 1, 0, 1, 0};
    const double c = 1e-7;
    const void* items[] = {&a, t, &b, u, &c};
    int32_t n = 5, cells = 0, written = 0;
    ASSERT_EQ(XLXPUTMIXED(link_, "Out", n, kinds, items, cells, written), 0);
    EXPECT_EQ(cells, 6);
    EXPECT_EQ(written, 5);
    EXPECT_EQ(stored_cell(p, "G1"), "n:1.5");
    EXPECT_EQ(stored_cell(p, "H1"), "s:a<b & \"c\"");
    EXPECT_EQ(stored_cell(p, "G2"), "n:-2");
    EXPECT_EQ(stored_cell(p, "H2"), "s: lead");
    EXPECT_EQ(stored_cell(p, "G3"), "n:1e-07");
    EXPECT_EQ(stored_cell(p, "H3"), "");
    EXPECT_EQ(stored_cell(p, "B2"), "n:11");  // untouched cells keep their values
    EXPECT_NE(part_text(p, "xl/workbook.xml").find("fullCalcOnLoad=\"1\""), std::string::npos);
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms(0640));
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);  // no temporary file left behind

    // Written values read back through the link, also after a reopen.
    ASSERT_EQ(open(p), 1);
    char names[6 * 4];
    int32_t capacity = 6, width = 4, count = 0;
    ASSERT_EQ(XLXGETSET(link_, "Out", names, capacity, width, count), 0);
    EXPECT_EQ(std::string(names, 20), "1.5 a<b -2   lea1e-0");

    // Numbers and names of the export calls.
    const double vals[] = {4, 5};
    int32_t two = 2;
    ASSERT_EQ(XLXPUTVALUES(link_, "'Data Sheet'!$A$10:$A$12", vals, two, cells), 0);
    EXPECT_EQ(cells, 3);
    EXPECT_EQ(stored_cell(p, "A10"), "n:4");
    EXPECT_EQ(stored_cell(p, "A11"), "n:5");
    const char set[] = "ALPHA   BETA    ";
    width = 8;
    ASSERT_EQ(XLXPUTSET(link_, "'Data Sheet'!K1:K2", set, two, width, cells), 0);
    EXPECT_EQ(stored_cell(p, "K1"), "s:ALPHA");
    EXPECT_EQ(stored_cell(p, "K2"), "s:BETA");
}

TEST_F(XlsxLinkTest, SavingThroughASymbolicLinkWritesTheFileItLeadsTo) {
    const std::string real = make_book();
    const fs::path other = dir_ / "elsewhere";
    fs::create_directory(other);
    const std::string link = (other / "link.xlsx").string();
    fs::create_symlink(real, link);
    ASSERT_EQ(open(link), 1);
    const double v = 7;
    int32_t one = 1, cells = 0;
    ASSERT_EQ(XLXPUTVALUES(link_, "'Data Sheet'!$A$10:$A$10", &v, one, cells), 0);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(stored_cell(real, "A10"), "n:7");
    int left = 0;
    for (const auto& e : fs::directory_iterator(other)) left += e.is_symlink() ? 0 : 1;
    EXPECT_EQ(left, 0);  // no temporary beside the link
}

TEST_F(XlsxLinkTest, ASaveThatCannotBeWrittenLeavesTheWorkbookAndNothingBeside) {
    const std::string p = make_book();
    std::ifstream before_in(p, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(before_in)), std::istreambuf_iterator<char>());
    // In a child under a file-size limit smaller than the workbook: the
    // write of the new package fails.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (open(p) != 1) _exit(3);
        const double v = 7;
        int32_t one = 1, cells = 0;
        _exit(XLXPUTVALUES(link_, "'Data Sheet'!$A$10:$A$10", &v, one, cells) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream after_in(p, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(after_in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, before);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);  // no temporary left behind
}

TEST_F(XlsxLinkTest, TooSmallRangeIsLeftAsItWas) {
    const std::string p = make_book();
    ASSERT_EQ(open(p), 1);
    const std::string before = part_text(p, "xl/worksheets/sheet1.xml");
    const double vals[] = {1, 2, 3};
    int32_t n = 3, cells = 0;
    ASSERT_EQ(XLXPUTVALUES(link_, "Small", vals, n, cells), 0);
    EXPECT_EQ(cells, 2);
    EXPECT_EQ(part_text(p, "xl/worksheets/sheet1.xml"), before);
    EXPECT_EQ(XLXPUTVALUES(link_, "Two", vals, n, cells), XLX_NOT_CONTIGUOUS);
    EXPECT_EQ(XLXPUTVALUES(link_, "Gone", vals, n, cells), XLX_NO_RANGE);
}

TEST_F(XlsxLinkTest, CellKindsOfHandWrittenParts) {
    // Inline and formula strings, booleans, errors, cells without r.
    const std::string p = make_raw("raw.xlsx",
                                   "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>in</t></is></c>"
                                   "<c r=\"B1\" t=\"str\"><f>X</f><v>fs</v></c></row>"
                                   "<row r=\"2\"><c t=\"b\"><v>1</v></c><c><v>2.5</v></c></row>"
                                   "<row><c r=\"A3\" t=\"e\"><v>#N/A</v></c></row>");
    ASSERT_EQ(open(p), 1);
    char names[6 * 4];
    int32_t capacity = 6, width = 4, count = 0;
    ASSERT_EQ(XLXGETSET(link_, "R", names, capacity, width, count), 0);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(std::string(names, 20), "in  fs  1   2.5 #N/A");
    double v[4];
    int32_t read = 0, cells = 0, more = 0;
    capacity = 4;
    EXPECT_EQ(XLXGETVALUES(link_, "R", v, capacity, read, cells, more), XLX_BAD_CELL);
    EXPECT_EQ(XLXGETVALUES(link_, "S!A2:B2", v, capacity, read, cells, more), 0);
    EXPECT_EQ(read, 2);
    EXPECT_EQ(v[1], 2.5);
}

TEST_F(XlsxLinkTest, FormulaWithoutStoredValueIsNoEmptyCell) {
    // Every form in which a program that does not compute formulas stores
    // one: no value, an empty one, of every type, shared and array
    // formulas. Each sits in B2 between values in B1 and B3 (numbers for
    // the value read, texts for the set read) and fails both reads naming
    // B2; so does a cell of an array formula's area left out or empty.
    struct Form {
        const char* what;
        const char* row2;  // the formula cell B2 (with an array's first cell A2)
    };
    const Form forms[] = {
        {"no v", "<c r=\"B2\"><f>B1*2</f></c>"},
        {"empty v element", "<c r=\"B2\"><f>B1*2</f><v/></c>"},
        {"empty v", "<c r=\"B2\"><f>B1*2</f><v></v></c>"},
        {"text type, empty v", "<c r=\"B2\" t=\"str\"><f>CONCATENATE(\"P\",2)</f><v></v></c>"},
        {"text type, no v", "<c r=\"B2\" t=\"str\"><f>CONCATENATE(\"P\",2)</f></c>"},
        {"error type, empty v", "<c r=\"B2\" t=\"e\"><f>1/0</f><v/></c>"},
        {"boolean type, empty v", "<c r=\"B2\" t=\"b\"><f>TRUE()</f><v></v></c>"},
        {"number type, empty v", "<c r=\"B2\" t=\"n\"><f>B1*2</f><v/></c>"},
        {"shared string type, empty v", "<c r=\"B2\" t=\"s\"><f>B1</f><v/></c>"},
        {"inline string without is", "<c r=\"B2\" t=\"inlineStr\"><f>B1</f></c>"},
        {"shared formula's cell", "<c r=\"B2\"><f t=\"shared\" si=\"0\"/></c>"},
        {"shared formula's cell, empty v", "<c r=\"B2\"><f t=\"shared\" si=\"0\"/><v/></c>"},
        {"array formula", "<c r=\"B2\"><f t=\"array\" ref=\"B2\">B1*2</f><v></v></c>"},
        // An array over A2:B2 whose first cell has a value, the other none.
        {"array area's cell left out", "<c r=\"A2\"><f t=\"array\" ref=\"A2:B2\">A1:B1*2</f><v>2</v></c>"},
        {"array area's cell without value",
         "<c r=\"A2\"><f t=\"array\" ref=\"A2:B2\">A1:B1*2</f><v>2</v></c><c r=\"B2\"><v/></c>"},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        const std::string p = make_raw(
            "formulas.xlsx",
            std::string("<row r=\"1\"><c r=\"B1\"><v>1</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>P1</t></is></c></row>") +
                "<row r=\"2\">" + form.row2 + "</row><row r=\"3\">" +
                "<c r=\"B3\"><v>3</v></c><c r=\"C3\" t=\"inlineStr\"><is><t>P3</t></is></c></row>",
            "<definedName name=\"V\">S!$B$1:$B$3</definedName>");
        ASSERT_EQ(open(p), 1);
        double v[6];
        int32_t capacity = 6, read = 0, cells = 0, more = 0;
        char cell[XLX_NAME_ROOM];
        EXPECT_EQ(XLXGETVALUES(link_, "V", v, capacity, read, cells, more), XLX_NO_STORED_VALUE);
        EXPECT_EQ(read, 0);
        XLXBADCELL(link_, cell);
        EXPECT_STREQ(cell, "S!B2");
        char names[6 * 4];
        int32_t width = 4, count = 0;
        EXPECT_EQ(XLXGETSET(link_, "V", names, capacity, width, count), XLX_NO_STORED_VALUE);
        XLXBADCELL(link_, cell);
        EXPECT_STREQ(cell, "S!B2");
        EXPECT_EQ(XLXGETSET(link_, "S!C1:C3", names, capacity, width, count), XLX_OK);
        EXPECT_EQ(count, 2);
        XLXEXIT(link_);
        ASSERT_NE(XLXINIT(link_), 0);
    }
    // A formula with its value stored reads as that value; so do an array
    // formula's computed cells, and an empty cell beside them stays empty.
    const std::string p = make_raw("stored.xlsx",
                                   "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1*2</f><v>2</v></c></row>"
                                   "<row r=\"2\"><c r=\"A2\"><f t=\"array\" ref=\"A2:A3\">A1*3</f><v>3</v></c>"
                                   "<c r=\"B2\" t=\"str\"><f>\"x\"</f><v>x</v></c></row>"
                                   "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>");
    ASSERT_EQ(open(p), 1);
    double v[6];
    int32_t capacity = 6, read = 0, cells = 0, more = 0;
    char cell[XLX_NAME_ROOM];
    EXPECT_EQ(XLXGETVALUES(link_, "S!A1:A4", v, capacity, read, cells, more), 0);
    ASSERT_EQ(read, 3);
    EXPECT_EQ(v[1], 3.0);
    EXPECT_EQ(XLXGETVALUES(link_, "S!A1:B1", v, capacity, read, cells, more), 0);
    ASSERT_EQ(read, 2);
    EXPECT_EQ(v[1], 2.0);
    XLXBADCELL(link_, cell);
    EXPECT_STREQ(cell, "");
}

TEST_F(XlsxLinkTest, FirstEmptyCellOfARangeAndWhy) {
    // The reads skip empty cells: the link names a range's first empty cell
    // and why it is empty (a merged area's later cell; rows or cells placed
    // by counting; simply empty), so a count that is off can be explained.
    struct Case {
        const char* what;
        const char* data;
        const char* tail;
        const char* range;
        const char* empty;
        int32_t cause;
        int32_t place, cells;  // of the empty cell in reading order; the range's
    };
    const Case cases[] = {
        {"full", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>", "",
         "S!A1:A2", "", XLX_EMPTY_NONE, 0, 2},
        {"empty", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\"><v>3</v></c></row>", "",
         "S!A1:A3", "S!A2", XLX_EMPTY_CELL, 2, 3},
        {"merged", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"4\"><c r=\"A4\"><v>4</v></c></row>",
         "<mergeCells count=\"1\"><mergeCell ref=\"A1:A3\"/></mergeCells>", "S!A1:A4", "S!A2", XLX_EMPTY_MERGED, 2,
         4},
        {"rows counted", "<row><c r=\"A1\"><v>1</v></c></row><row><c r=\"A2\"><v>2</v></c></row>", "", "S!A1:A3",
         "S!A3", XLX_EMPTY_COUNTED, 3, 3},
        {"cells counted", "<row r=\"1\"><c><v>1</v></c><c><v>2</v></c></row>", "", "S!A1:C1", "S!C1",
         XLX_EMPTY_COUNTED, 3, 3},
        {"whole column", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", "", "S!A:A", "S!A2", XLX_EMPTY_CELL, 2,
         1048576},
        {"second row of two columns", "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"
         "<row r=\"2\"><c r=\"B2\"><v>4</v></c></row>", "", "S!A1:B2", "S!A2", XLX_EMPTY_CELL, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(open(make_raw(std::string(c.what) + ".xlsx", c.data, "", c.tail)), 1);
        double v[4];
        int32_t capacity = 4, read = 0, cells = 0, more = 0, cause = -1;
        char cell[XLX_NAME_ROOM];
        int32_t place = -1, range_cells = -1;
        EXPECT_EQ(XLXGETVALUES(link_, c.range, v, capacity, read, cells, more), 0);
        XLXEMPTYCELL(link_, cell, cause, place, range_cells);
        EXPECT_STREQ(cell, c.empty);
        EXPECT_EQ(cause, c.cause);
        EXPECT_EQ(place, c.place);
        EXPECT_EQ(range_cells, c.cells);
        char names[4 * 4];
        int32_t width = 4, count = 0;
        cause = place = range_cells = -1;
        EXPECT_EQ(XLXGETSET(link_, c.range, names, capacity, width, count), 0);
        XLXEMPTYCELL(link_, cell, cause, place, range_cells);
        EXPECT_STREQ(cell, c.empty);
        EXPECT_EQ(cause, c.cause);
        EXPECT_EQ(place, c.place);
        EXPECT_EQ(range_cells, c.cells);
    }
    // A name of blanks alone is an empty cell of a set's range, the first
    // one here although a later cell is empty too.
    ASSERT_EQ(open(make_raw("blank.xlsx",
                            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>p</t></is></c></row>"
                            "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  </t></is></c></row>"
                            "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>q</t></is></c></row>")),
              1);
    char names[4 * 4], cell[XLX_NAME_ROOM];
    int32_t capacity = 4, width = 4, count = 0, cause = -1, place = -1, range_cells = -1;
    EXPECT_EQ(XLXGETSET(link_, "S!A1:A4", names, capacity, width, count), 0);
    EXPECT_EQ(count, 2);
    XLXEMPTYCELL(link_, cell, cause, place, range_cells);
    EXPECT_STREQ(cell, "S!A2");
    EXPECT_EQ(cause, XLX_EMPTY_CELL);
    EXPECT_EQ(place, 2);
}

TEST_F(XlsxLinkTest, EmptyTextOfAFormulaIsEmptyOnlyInAComputedWorkbook) {
    // =IF(...,"",...) as a spreadsheet program stores its empty text. A
    // workbook with a calculation chain, or with another formula holding a
    // value, was computed: the cell is empty. Without either it is a
    // formula without a stored value. A workbook marked to recompute on
    // load was not computed either.
    const std::string empty_text = "<c r=\"A2\" t=\"str\"><f>IF(B2=\"\",\"\",B2)</f><v></v></c>";
    const std::string data = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>p1</t></is></c></row><row r=\"2\">" +
                             empty_text + "</row>";
    const std::string valued = "<row r=\"3\"><c r=\"C3\"><f>1+1</f><v>2</v></c></row>";
    struct Case {
        const char* what;
        std::string path;
        int32_t status;
    };
    std::string chained = make_raw("chain.xlsx", data);
    {
        // The same package with a calculation chain beside the sheet.
        const std::string rels = part_text(chained, "xl/_rels/workbook.xml.rels");
        const std::string with_chain =
            rels.substr(0, rels.rfind("</Relationships>")) +
            "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "calcChain\" Target=\"calcChain.xml\"/></Relationships>";
        int err = 0;
        zip_t* z = zip_open(chained.c_str(), 0, &err);
        ASSERT_NE(z, nullptr);
        zip_file_add(z, "xl/_rels/workbook.xml.rels", zip_source_buffer(z, with_chain.data(), with_chain.size(), 0),
                     ZIP_FL_OVERWRITE);
        const char chain[] = "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
        zip_file_add(z, "xl/calcChain.xml", zip_source_buffer(z, chain, sizeof chain - 1, 0), ZIP_FL_OVERWRITE);
        ASSERT_EQ(zip_close(z), 0);
    }
    const Case cases[] = {
        {"calculation chain", chained, XLX_OK},
        {"another formula holds a value", make_raw("valued.xlsx", data + valued), XLX_OK},
        {"never computed", make_raw("never.xlsx", data), XLX_NO_STORED_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(open(c.path), 1);
        char names[4 * 4], cell[XLX_NAME_ROOM];
        int32_t capacity = 4, width = 4, count = 0, cause = -1, place = -1, cells = -1;
        EXPECT_EQ(XLXGETSET(link_, "S!A1:A2", names, capacity, width, count), c.status);
        if (c.status == XLX_OK) {
            EXPECT_EQ(count, 1);
            XLXEMPTYCELL(link_, cell, cause, place, cells);
            EXPECT_STREQ(cell, "S!A2");
        } else {
            XLXBADCELL(link_, cell);
            EXPECT_STREQ(cell, "S!A2");
        }
    }
}

TEST_F(XlsxLinkTest, FormulasReadingWrittenCellsAreStaleTheOthersRead) {
    // A computed workbook. Once the link writes A3, a formula is refused
    // when what it reads reaches A3 (directly, through a range, a name or
    // another formula) or cannot be followed (INDIRECT, OFFSET, another
    // workbook); every other formula keeps its stored value. The link that
    // wrote and a new one that opens the file afresh (as a later run does)
    // agree: the written cells are kept in the workbook.
    const std::string p = make_raw(
        "stale.xlsx",
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1+A2</f><v>3</v></c><c r=\"C1\"><f>B3+1</f><v>11</v></c>"
        "<c r=\"D1\"><f>INDIRECT(\"A1\")</f><v>1</v></c><c r=\"E1\"><f t=\"shared\" ref=\"E1:E3\" si=\"0\">A1*2</f>"
        "<v>2</v></c><c r=\"F1\" t=\"str\"><f>\"x\"&amp;\"A3\"</f><v>xA3</v></c><c r=\"G1\"><f>1E+3+$A$2</f>"
        "<v>1002</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\" t=\"str\"><f>\"\"</f><v></v></c><c r=\"C2\"><f>SUM(R)</f>"
        "<v>8</v></c><c r=\"D2\"><f>[1]S!A1</f><v>5</v></c><c r=\"E2\"><f t=\"shared\" si=\"0\"/><v>4</v></c>"
        "<c r=\"F2\"><f>SUM('S'!A1:A2)</f><v>3</v></c><c r=\"G2\"><f>SUM(S!A2:A3)</f><v>7</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>5</v></c><c r=\"B3\"><f>A3*2</f><v>10</v></c><c r=\"C3\"><f>SUM(P)</f><v>3</v></c>"
        "<c r=\"D3\"><f>_xlfn.SINGLE(OFFSET(A1,0,0))</f><v>1</v></c><c r=\"E3\"><f t=\"shared\" si=\"0\"/><v>10</v></c>"
        "<c r=\"F3\"><f>COUNT(A:A)</f><v>3</v></c><c r=\"G3\"><f>SUM(Q)</f><v>3</v></c></row>",
        "<definedName name=\"R\">S!$A$1:$A$3</definedName><definedName name=\"P\">S!$A$1:$A$2</definedName>"
        "<definedName name=\"Q\">P</definedName>");
    ASSERT_EQ(open(p), 1);
    double ten = 10;
    int32_t one = 1, cells = 0;
    ASSERT_EQ(XLXPUTVALUES(link_, "S!A3", &ten, one, cells), XLX_OK);
    struct Case {
        const char* cell;
        int32_t status;
        double value;
    };
    const Case cases[] = {
        {"B1", XLX_OK, 3},           {"C1", XLX_STALE_VALUE, 0}, {"D1", XLX_STALE_VALUE, 0},
        {"E1", XLX_OK, 2},           {"G1", XLX_OK, 1002},       {"C2", XLX_STALE_VALUE, 0},
        {"D2", XLX_STALE_VALUE, 0},  {"E2", XLX_OK, 4},          {"F2", XLX_OK, 3},
        {"G2", XLX_STALE_VALUE, 0},  {"B3", XLX_STALE_VALUE, 0}, {"C3", XLX_OK, 3},
        {"D3", XLX_STALE_VALUE, 0},  {"E3", XLX_STALE_VALUE, 0}, {"F3", XLX_STALE_VALUE, 0},
        {"G3", XLX_OK, 3},
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "the link that wrote" : "a new link");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.cell);
            double v[2] = {0, 0};
            int32_t capacity = 2, read = 0, more = 0;
            const std::string range = std::string("S!") + c.cell;
            EXPECT_EQ(XLXGETVALUES(link_, range.c_str(), v, capacity, read, cells, more), c.status);
            if (c.status == XLX_OK) {
                EXPECT_EQ(read, 1);
                EXPECT_EQ(v[0], c.value);
            } else {
                char cell[XLX_NAME_ROOM];
                XLXBADCELL(link_, cell);
                EXPECT_EQ(std::string(cell), range);
            }
        }
        // Texts of formulas that read no written cell: "xA3" and the empty
        // text of a computed workbook.
        char names[2 * 4];
        int32_t capacity = 2, width = 4, count = 0;
        EXPECT_EQ(XLXGETSET(link_, "S!F1", names, capacity, width, count), XLX_OK);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(XLXGETSET(link_, "S!B2", names, capacity, width, count), XLX_OK);
        EXPECT_EQ(count, 0);
        XLXEXIT(link_);
        ASSERT_NE(XLXINIT(link_), 0);
        ASSERT_EQ(open(p), 1);
    }
    const std::string book = part_text(p, "xl/workbook.xml");
    EXPECT_NE(book.find("fullCalcOnLoad=\"1\""), std::string::npos);
    EXPECT_NE(book.find("<definedName name=\"_PraxoWritten\" hidden=\"1\">S!$A$3</definedName>"), std::string::npos);
    // A later write adds to what was written: B1 reads A1.
    ASSERT_EQ(XLXPUTVALUES(link_, "S!A1", &ten, one, cells), XLX_OK);
    XLXEXIT(link_);
    ASSERT_NE(XLXINIT(link_), 0);
    ASSERT_EQ(open(p), 1);
    double v[2];
    int32_t capacity = 2, read = 0, more = 0;
    EXPECT_EQ(XLXGETVALUES(link_, "S!B1", v, capacity, read, cells, more), XLX_STALE_VALUE);
    EXPECT_EQ(XLXGETVALUES(link_, "S!B3", v, capacity, read, cells, more), XLX_STALE_VALUE);
}

TEST_F(XlsxLinkTest, LongChainsOfFormulasAreFollowed) {
    // Running totals down and up a column, 3000 formulas each, beside a
    // written cell: the last of each reads, alone and first, as does one
    // that reads a whole column of them; a total that reaches the written
    // cell at its far end is refused.
    const int n = 3000;
    std::string rows;
    for (int r = 1; r <= n; ++r) {
        const std::string down = r == 1 ? "A1" : "B" + std::to_string(r - 1) + "+A" + std::to_string(r);
        const std::string up = r == n ? "A" + std::to_string(n) : "C" + std::to_string(r + 1) + "+A" + std::to_string(r);
        const std::string far = r == 1 ? "E1+A1" : "D" + std::to_string(r - 1) + "+A" + std::to_string(r);
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>1</v></c><c r=\"B" +
                std::to_string(r) + "\"><f>" + down + "</f><v>" + std::to_string(r) + "</v></c><c r=\"C" +
                std::to_string(r) + "\"><f>" + up + "</f><v>" + std::to_string(n - r + 1) + "</v></c><c r=\"D" +
                std::to_string(r) + "\"><f>" + far + "</f><v>" + std::to_string(r) + "</v></c>" +
                (r == 1 ? "<c r=\"F1\"><f>SUM(B:B)</f><v>1</v></c>" : "") + "</row>";
    }
    const std::string p = make_raw("chain.xlsx", rows);
    ASSERT_EQ(open(p), 1);
    double one_value = 1;
    int32_t one = 1, cells = 0;
    ASSERT_EQ(XLXPUTVALUES(link_, "S!E1", &one_value, one, cells), XLX_OK);
    double v[2];
    int32_t capacity = 2, read = 0, more = 0;
    const std::string last = "S!B" + std::to_string(n), top = "S!C1", far = "S!D" + std::to_string(n);
    EXPECT_EQ(XLXGETVALUES(link_, last.c_str(), v, capacity, read, cells, more), XLX_OK);
    EXPECT_EQ(v[0], n);
    EXPECT_EQ(XLXGETVALUES(link_, top.c_str(), v, capacity, read, cells, more), XLX_OK);
    EXPECT_EQ(v[0], n);
    EXPECT_EQ(XLXGETVALUES(link_, "S!F1", v, capacity, read, cells, more), XLX_OK);
    EXPECT_EQ(XLXGETVALUES(link_, far.c_str(), v, capacity, read, cells, more), XLX_STALE_VALUE);
}

TEST_F(XlsxLinkTest, AWorkbookMarkedByAnotherProgramRefusesEveryFormula) {
    // The mark to recompute without the link's record of written cells:
    // no formula's stored value can be trusted.
    const std::string p = make_package(
        "marked.xlsx",
        {{"_rels/.rels",
          "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
         {"xl/workbook.xml",
          "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
          "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr fullCalcOnLoad=\"1\"/></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                                      "<c r=\"B1\"><f>2*3</f><v>6</v></c></row></sheetData></worksheet>"}});
    ASSERT_EQ(open(p), 1);
    double v[2];
    int32_t capacity = 2, read = 0, cells = 0, more = 0;
    EXPECT_EQ(XLXGETVALUES(link_, "S!B1", v, capacity, read, cells, more), XLX_STALE_VALUE);
    // A write keeps it so, with no record that would say otherwise.
    double ten = 10;
    int32_t one = 1;
    ASSERT_EQ(XLXPUTVALUES(link_, "S!A1", &ten, one, cells), XLX_OK);
    EXPECT_EQ(part_text(p, "xl/workbook.xml").find("_PraxoWritten"), std::string::npos);
    XLXEXIT(link_);
    ASSERT_NE(XLXINIT(link_), 0);
    ASSERT_EQ(open(p), 1);
    EXPECT_EQ(XLXGETVALUES(link_, "S!B1", v, capacity, read, cells, more), XLX_STALE_VALUE);
}

TEST_F(XlsxLinkTest, FillBlanksTheRestOfTheRange) {
    // FILOUT 1: a shorter write leaves none of a longer one behind; without
    // fill the cells past the values keep theirs.
    const std::string p = make_raw("fill.xlsx", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    ASSERT_EQ(open(p), 1);
    const double five[5] = {5, 5, 5, 5, 5}, three[3] = {3, 3, 3};
    int32_t count = 5, cells = 0;
    ASSERT_EQ(XLXPUTVALUES(link_, "S!B1:B5", five, count, cells), XLX_OK);
    count = 3;
    ASSERT_EQ(XLXPUTVALUES(link_, "S!B1:B5", three, count, cells), XLX_OK);
    EXPECT_EQ(stored_cell(p, "B4"), "n:5");
    int32_t fill = 1;
    ASSERT_EQ(XLXSETFILL(link_, fill), XLX_OK);
    count = 5;
    ASSERT_EQ(XLXPUTVALUES(link_, "S!B1:B5", five, count, cells), XLX_OK);
    count = 3;
    ASSERT_EQ(XLXPUTVALUES(link_, "S!B1:B5", three, count, cells), XLX_OK);
    EXPECT_EQ(stored_cell(p, "B3"), "n:3");
    EXPECT_EQ(stored_cell(p, "B4"), "n:");
    EXPECT_EQ(stored_cell(p, "B5"), "n:");
    double v[5];
    int32_t capacity = 5, read = 0, more = 0;
    ASSERT_EQ(XLXGETVALUES(link_, "S!B1:B5", v, capacity, read, cells, more), XLX_OK);
    EXPECT_EQ(read, 3);
    // Cells past the values that hold nothing are not made.
    count = 1;
    ASSERT_EQ(XLXPUTVALUES(link_, "S!D1:D1000", three, count, cells), XLX_OK);
    EXPECT_EQ(part_text(p, "xl/worksheets/sheet1.xml").find("D2"), std::string::npos);
}

TEST_F(XlsxLinkTest, MalformedWorkbooksFailCleanly) {
    // Not a zip at all; a package without a workbook part.
    { FILE* f = fopen(path("junk.xlsx").c_str(), "w"); fputs("not a workbook", f); fclose(f); }
    EXPECT_EQ(open(path("junk.xlsx")), 0);
    EXPECT_EQ(open(make_package("empty.xlsx", {{"a.txt", "x"}})), 0);
    // Sheet XML that does not parse, a shared string index past the table,
    // a cell reference past the sheet limits, a row number that is no number.
    const char* bad_sheets[] = {
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c>",
        "<row r=\"1\"><c r=\"A1048577\"><v>1</v></c></row>",
        "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>",
        "<row r=\"x\"><c r=\"A1\"><v>1</v></c></row>",
        "<row r=\"2000000\"><c r=\"A2000000\"><v>1</v></c></row>",
    };
    // A shared string index past the table (or none) cannot be read, and
    // the cell is named (a write over the cell is fine).
    for (const char* index : {"7", "x", "-1"}) {
        ASSERT_EQ(open(make_raw(std::string("shared") + index + ".xlsx",
                                std::string("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\" "
                                            "t=\"s\"><v>") + index + "</v></c></row>")),
                  1);
        char names[8], cell[XLX_NAME_ROOM];
        int32_t capacity = 2, width = 4, count = 0;
        EXPECT_EQ(XLXGETSET(link_, "R", names, capacity, width, count), XLX_BAD_STRING) << index;
        XLXBADCELL(link_, cell);
        EXPECT_STREQ(cell, "S!A2");
        double v[4];
        int32_t read = 0, cells = 0, more = 0;
        capacity = 4;
        EXPECT_EQ(XLXGETVALUES(link_, "R", v, capacity, read, cells, more), XLX_BAD_STRING) << index;
    }
    int k = 0;
    for (const char* data : bad_sheets) {
        const std::string p = make_raw("bad" + std::to_string(k++) + ".xlsx", data);
        ASSERT_EQ(open(p), 1) << data;  // the workbook part itself is sound
        double v[4];
        int32_t capacity = 4, read = 0, cells = 0, more = 0;
        EXPECT_EQ(XLXGETVALUES(link_, "R", v, capacity, read, cells, more), XLX_LINK_FAILED) << data;
        const double one = 1;
        int32_t n = 1;
        EXPECT_EQ(XLXPUTVALUES(link_, "R", &one, n, cells), XLX_LINK_FAILED) << data;
    }
    // A name that is no reference is no range.
    ASSERT_EQ(open(make_raw("ref.xlsx", "", "<definedName name=\"R\">#REF!</definedName>"
                                            "<definedName name=\"F\">OFFSET(S!$A$1,0,0)</definedName>")),
              1);
    int32_t cells = 0;
    EXPECT_EQ(XLXGETCELLCOUNT(link_, "R", cells), XLX_NO_RANGE);
    EXPECT_EQ(XLXGETCELLCOUNT(link_, "F", cells), XLX_NO_RANGE);
}

TEST_F(XlsxLinkTest, UncompressedSizeIsCapped) {
    // A sheet that inflates past the cap is refused before it is parsed.
    std::string rows;
    for (int r = 1; r <= 2000; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>1</v></c></row>";
    const std::string p = make_raw("big.xlsx", rows);
    xlsx::set_part_limit(16 * 1024);
    ASSERT_EQ(open(p), 1);
    double v[4];
    int32_t capacity = 4, read = 0, cells = 0, more = 0;
    EXPECT_EQ(XLXGETVALUES(link_, "R", v, capacity, read, cells, more), XLX_TOO_LARGE);
    xlsx::set_part_limit(xlsx::kMaxPartBytes);
    ASSERT_EQ(open(p), 1);
    EXPECT_EQ(XLXGETVALUES(link_, "R", v, capacity, read, cells, more), 0);
    EXPECT_EQ(read, 3);
}

TEST_F(XlsxLinkTest, WritingCreatesRowsAndCellsInOrder) {
    const std::string p = make_raw("order.xlsx", "<row r=\"2\"><c r=\"B2\"><v>5</v></c></row>");
    ASSERT_EQ(open(p), 1);
    const double vals[] = {1, 2, 3, 4, 5, 6};
    int32_t n = 6, cells = 0;
    ASSERT_EQ(XLXPUTVALUES(link_, "R", vals, n, cells), 0);
    const std::string text = part_text(p, "xl/worksheets/sheet1.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    std::string seen;
    for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c"))
            seen += std::string(c.attribute("r").value()) + "=" + c.child("v").text().get() + " ";
    EXPECT_EQ(seen, "A1=1 B1=2 A2=3 B2=4 A3=5 B3=6 ");
    // The workbook now asks for recalculation and still reads.
    EXPECT_NE(part_text(p, "xl/workbook.xml").find("<calcPr fullCalcOnLoad=\"1\""), std::string::npos);
}

TEST_F(XlsxLinkTest, LinksWritingOneWorkbookKeepEachOthersCells) {
    // Two links (as two runs) read the workbook, then write ranges of the
    // same sheet one after the other: the later one reads the file afresh
    // before it writes, so that its rename keeps the earlier one's cells,
    // and the record lists both ranges.
    const std::string p = make_raw("shared.xlsx", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
                                   "<definedName name=\"OUTX\">S!$E$1:$E$3</definedName>"
                                   "<definedName name=\"OUTY\">S!$F$1:$F$3</definedName>");
    int32_t other = 0;
    ASSERT_NE(XLXINIT(other), 0);
    ASSERT_EQ(open(p), 1);
    ASSERT_EQ(XLXOPENFILE(other, p.c_str()), 1);
    const double xs[] = {1, 2, 3}, ys[] = {4, 5, 6}, zs[] = {7, 8, 9};
    int32_t three = 3, cells = 0;
    ASSERT_EQ(XLXPUTVALUES(link_, "OUTX", xs, three, cells), XLX_OK);
    ASSERT_EQ(XLXPUTVALUES(other, "OUTY", ys, three, cells), XLX_OK);
    // And back: the first link's copy is older now.
    ASSERT_EQ(XLXPUTVALUES(link_, "S!G1:G3", zs, three, cells), XLX_OK);
    XLXEXIT(other);
    for (const char* ref : {"E1", "E3", "F1", "F3", "G1", "G3", "A1"}) EXPECT_NE(stored_cell(p, ref), "") << ref;
    EXPECT_EQ(stored_cell(p, "E2"), "n:2");
    EXPECT_EQ(stored_cell(p, "F2"), "n:5");
    EXPECT_EQ(stored_cell(p, "G2"), "n:8");
    const std::string book = part_text(p, "xl/workbook.xml");
    for (const char* area : {"S!$E$1:$E$3", "S!$F$1:$F$3", "S!$G$1:$G$3"}) EXPECT_NE(book.find(area), std::string::npos);
    // What the link reads is the file as it now is.
    ASSERT_EQ(open(p), 1);
    double v[3];
    int32_t capacity = 3, read = 0, more = 0;
    ASSERT_EQ(XLXGETVALUES(link_, "OUTY", v, capacity, read, cells, more), XLX_OK);
    EXPECT_EQ(read, 3);
    EXPECT_EQ(v[2], 6);
}

TEST_F(XlsxLinkTest, AWriteWaitsForTheWorkbooksLockAndFailsWhenItStaysTaken) {
    const std::string p = make_raw("locked.xlsx", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    ASSERT_EQ(open(p), 1);
    std::ifstream before_in(p, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(before_in)), std::istreambuf_iterator<char>());
    // Another holder (a lock of its own, as another run has) keeps it.
    auto holder = std::make_unique<FileUpdateLock>();
    ASSERT_TRUE(holder->take(p.c_str(), 0));
    ::setenv("PRAXO_LOCK_WAIT", "0.05", 1);
    const double v = 7;
    int32_t one = 1, cells = 0;
    EXPECT_EQ(XLXPUTVALUES(link_, "S!B1", &v, one, cells), XLX_LOCKED);
    std::ifstream after_in(p, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(after_in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, before);
    // Given back while the write waits: the write goes in.
    ::setenv("PRAXO_LOCK_WAIT", "600", 1);
    std::thread giver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        holder.reset();
    });
    EXPECT_EQ(XLXPUTVALUES(link_, "S!B1", &v, one, cells), XLX_OK);
    giver.join();
    ::unsetenv("PRAXO_LOCK_WAIT");
    EXPECT_EQ(stored_cell(p, "B1"), "n:7");
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);  // neither lock file nor temporary left behind
}

TEST_F(XlsxLinkTest, TheRecordOfWrittenCellsIsNoRangeToReadOrWrite) {
    const std::string p = make_raw("record.xlsx", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    ASSERT_EQ(open(p), 1);
    const double v = 7;
    int32_t one = 1, cells = 0;
    ASSERT_EQ(XLXPUTVALUES(link_, "S!B1", &v, one, cells), XLX_OK);
    const std::string book = part_text(p, "xl/workbook.xml");
    ASSERT_NE(book.find("_PraxoWritten"), std::string::npos);
    for (const char* name : {"_PraxoWritten", "_praxowritten", " _PRAXOWRITTEN "}) {
        SCOPED_TRACE(name);
        cells = -1;
        EXPECT_EQ(XLXGETCELLCOUNT(link_, name, cells), XLX_NO_RANGE);
        double read_back[2];
        int32_t capacity = 2, read = 0, more = 0;
        EXPECT_EQ(XLXGETVALUES(link_, name, read_back, capacity, read, cells, more), XLX_NO_RANGE);
        EXPECT_EQ(XLXPUTVALUES(link_, name, &v, one, cells), XLX_RECORD);
        EXPECT_EQ(cells, 0);
    }
    EXPECT_EQ(part_text(p, "xl/workbook.xml"), book);  // refused: nothing written
}

}  // namespace
