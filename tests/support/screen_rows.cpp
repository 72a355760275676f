/*
 * Copies rows of the emulated screen into strings and reports where two copies differ. RowsShown
 * stores one text and one attribute string per row, with index 0 standing for FirstRow. SameScreen
 * tries full equality, then the row range, and passes only the differing rows of equal ranges to
 * DescribeRow. That function indexes all 80 columns, so every string must be that long.
 */
#include "tests/support/screen_rows.h"

#include <cstdio>
#include <sstream>

#include "platform/headless/headless_host.h"

namespace testing_support {

namespace {

constexpr int Columns = 80;
constexpr int CellsListed = 8;  // per row; more only add to a long message

// Code page 437 pictures do not survive a terminal's test log: everything outside
// printable ASCII shows as a dot.
std::string Readable(const std::string& text)
{
    std::string shown = text;
    // Where char is signed, bytes from 0x80 up are negative and meet the first test; where it is
    // unsigned, the second catches them.
    for (char& c : shown)
        if (c < 0x20 || c > 0x7E) c = '.';
    return shown;
}

std::string Cell(const ScreenRows& rows, std::size_t row, int col)
{
    char cell[16];
    // The casts prevent sign extension: attribute 0x9F in a signed char would otherwise print as
    // FFFFFF9F.
    std::snprintf(cell, sizeof cell, "%02X/%02X", static_cast<unsigned char>(rows.Text[row][col]),
                  static_cast<unsigned char>(rows.Attrs[row][col]));
    return cell;
}

void DescribeRow(const ScreenRows& expected, const ScreenRows& actual, std::size_t row, std::ostream& out)
{
    std::string marks(Columns, ' ');
    std::string cells;
    int listed = 0, differing = 0;
    for (int col = 0; col < Columns; ++col) {
        if (expected.Text[row][col] == actual.Text[row][col] && expected.Attrs[row][col] == actual.Attrs[row][col])
            continue;
        marks[col] = '^';
        ++differing;
        if (listed++ < CellsListed)
            cells += "  col " + std::to_string(col + 1) + ": " + Cell(expected, row, col) + " became " +
                     Cell(actual, row, col) + "\n";
    }
    // With 11 differing columns, eight are listed and this adds "and 3 more columns".
    if (differing > CellsListed) cells += "  and " + std::to_string(differing - CellsListed) + " more columns\n";
    // The marks line starts with twelve blanks, the width of "  expected |", so each mark falls
    // under its column.
    out << "row " << expected.FirstRow + static_cast<int>(row) << " (character/attribute in hex):\n"
        << "  expected |" << Readable(expected.Text[row]) << "|\n"
        << "  actual   |" << Readable(actual.Text[row]) << "|\n"
        << "            " << marks.substr(0, marks.find_last_not_of(' ') + 1) << "\n"
        << cells;
}

}  // namespace

ScreenRows RowsShown(int firstRow, int lastRow)
{
    ScreenRows rows;
    rows.FirstRow = firstRow;
    for (int row = firstRow; row <= lastRow; ++row) {
        rows.Text.push_back(platform::headless::RowText(row));
        std::string attrs;
        // Screen columns count from 1 and string positions from 0, so column 1 lands at index 0.
        for (int col = 1; col <= Columns; ++col) attrs += static_cast<char>(platform::headless::AttrAt(row, col));
        rows.Attrs.push_back(attrs);
    }
    return rows;
}

::testing::AssertionResult SameScreen(const ScreenRows& expected, const ScreenRows& actual)
{
    if (expected == actual) return ::testing::AssertionSuccess();
    // The loop below uses one index for both copies, so they must cover the same rows.
    if (expected.FirstRow != actual.FirstRow || expected.Text.size() != actual.Text.size())
        return ::testing::AssertionFailure()
               << "rows " << expected.FirstRow << " to "
               << expected.FirstRow + static_cast<int>(expected.Text.size()) - 1 << " compared with rows "
               << actual.FirstRow << " to " << actual.FirstRow + static_cast<int>(actual.Text.size()) - 1;
    std::ostringstream out;
    for (std::size_t row = 0; row < expected.Text.size(); ++row)
        if (expected.Text[row] != actual.Text[row] || expected.Attrs[row] != actual.Attrs[row])
            DescribeRow(expected, actual, row, out);
    return ::testing::AssertionFailure() << "the screens differ\n" << out.str();
}

}  // namespace testing_support
