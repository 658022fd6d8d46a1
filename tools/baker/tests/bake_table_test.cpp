/*
 * Checks how bake-table text becomes rows: first the expansion of one line's braces into several
 * lines, then whole files read with comments, build variables and line numbers. The range tests
 * pass bare strings, while the file tests share a fixture that writes bake.tsv into a scratch
 * folder and removes it afterwards. Bad input is expected to throw std::runtime_error in both.
 */
#include <unistd.h>

#include "bake_table.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Lines = std::vector<std::string>;

TEST(BakeTableRanges, ExpandsEveryForm) {
    struct Case {
        std::string line;
        Lines expected;
    };
    // {i} is the first range's value and {j} the second's, with the last range turning fastest, so
    // H_1_G_2 gives 2/1. {i#} is the position instead: off is second in its list and gives 2. A
    // leading zero sets the width, as in 08, 09, 10.
    const std::vector<Case> cases = {
        {"plain.png\tsvg\ta.svg\t10x10", {"plain.png\tsvg\ta.svg\t10x10"}},
        {"Z_{1..3}.png\trig\tz.rig\twalk\t{i}",
         {"Z_1.png\trig\tz.rig\twalk\t1", "Z_2.png\trig\tz.rig\twalk\t2", "Z_3.png\trig\tz.rig\twalk\t3"}},
        {"F_{3..1}", {"F_3", "F_2", "F_1"}},
        {"P_{08..10}", {"P_08", "P_09", "P_10"}},
        {"G_{1..2,5}", {"G_1", "G_2", "G_5"}},
        {"{on,off}.png n={i#}", {"on.png n=1", "off.png n=2"}},
        {"H_{1..2}_G_{1..2} {j}/{i}", {"H_1_G_1 1/1", "H_1_G_2 2/1", "H_2_G_1 1/2", "H_2_G_2 2/2"}},
        {"D_{1..2} {i+10} {i-1} {i*3}", {"D_1 11 0 3", "D_2 12 1 6"}},
        {"C_{1..2}.png n={{count}} {{x|y}}", {"C_1.png n={{count}} {{x|y}}", "C_2.png n={{count}} {{x|y}}"}},
    };
    for (const Case& c : cases) EXPECT_EQ(BakeTable::expandRanges(c.line), c.expected) << c.line;
}

TEST(BakeTableRanges, RejectsBrokenForms) {
    // In order: an unclosed brace, {i} with no range, {j} with only one range, a range between
    // letters, arithmetic on a word, and an empty list item.
    for (const std::string line :
         {"A_{1..3", "A_{i}", "A_{1..2}_{j}", "A_{a..b}", "A_{x,y} {i+1}", "A_{1,,2}"})
        EXPECT_THROW(BakeTable::expandRanges(line), std::runtime_error) << line;
}

class BakeTableFile : public ::testing::Test {
  protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("baker_table_test_" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream closes at the end of its statement, so the text is on disk before a
    // caller reads the path. A second call in one test replaces the first file.
    std::filesystem::path write(const std::string& text) {
        std::ofstream(dir / "bake.tsv") << text;
        return dir / "bake.tsv";
    }
};

TEST_F(BakeTableFile, ReadsRowsWithLinesVariablesAndSkipsComments) {
    // The doubled tab in the last row must not yield an empty field, or svg would not be read as
    // the recipe.
    auto file = write(
        "# a comment\n"
        "\n"
        "Font.otf\tcopy\t${FONT}\n"
        "B_{1..2}.png\t\tsvg\tb.svg\t20x10\tlabel=Hello world\n");
    auto rows = BakeTable::read(file, "ui", {{"FONT", "/fonts/x.otf"}});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].output, "Font.otf");
    EXPECT_EQ(rows[0].args, Lines{"/fonts/x.otf"});
    EXPECT_EQ(rows[0].line, 3);
    EXPECT_EQ(rows[2].output, "B_2.png");
    EXPECT_EQ(rows[2].recipe, "svg");
    EXPECT_EQ(rows[2].args, (Lines{"b.svg", "20x10", "label=Hello world"}));
    EXPECT_EQ(rows[2].line, 4);
    EXPECT_EQ(rows[2].group, "ui");
}

TEST_F(BakeTableFile, ErrorsNameTheFileAndLine) {
    auto file = write("ok.png\tsvg\ta.svg\t1x1\nbad.png\tcopy\t${NOPE}\n");
    try {
        BakeTable::read(file, "ui", {});
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("bake.tsv:2: unknown build variable '${NOPE}'"),
                  std::string::npos)
            << e.what();
    }
    file = write("lonely.png\n");
    EXPECT_THROW(BakeTable::read(file, "ui", {}), std::runtime_error);
}

}  // namespace
