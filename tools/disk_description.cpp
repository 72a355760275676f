// Reads a disk description: the game, its publisher, its instruction items and the
// texts of /VER and /?, which the launcher is built with (it reads no file when it
// runs). Its uses:
//
//   disk_description check DESCRIPTION
//       checks the description and writes nothing;
//   disk_description header DESCRIPTION HEADER
//       checks it and writes its constants as a C++ header;
//   disk_description assemble DESCRIPTION LAUNCHER FOLDER
//   disk_description assemble-windows DESCRIPTION LAUNCHER FOLDER
//       checks it and fills the folder with what a disk ships: the launcher (vrshell,
//       or vrshell.exe), the start script (play.sh, or PLAY.BAT from play.bat with
//       CR LF line ends) and the items' text files, all but the launcher taken from
//       beside the description. The start script's lines from "# >>> the launcher"
//       to "# <<< the launcher" ("rem" in a batch file), where it finds the launcher,
//       are replaced by lines that run the launcher beside it and no other;
//   disk_description web DESCRIPTION PAGE FOLDER
//       checks it and fills the folder with the web page's files beside its program:
//       PAGE as index.html, titled with the game's name where it says
//       @WEB_PAGE_TITLE@, and the items' texts taken from beside the description.
//
// The format: UTF-8 text, one "key: value" a line; blank lines and lines whose first
// character other than a blank is # are skipped; blanks and tabs around a key and a
// value belong to neither, and a CR before the line end is taken as part of the line
// break. A byte order mark may begin the file. Every character must be one that code
// page 437 shows, as the launcher does; the header holds its code page 437 byte, and
// the length rules count characters.
//
//   program:   the game's name               publisher: who publishes it
//   item:      FILE Title (one or two lines: FILE is the DOS name of the text
//              beside the description, or ! for an item that ends the launcher
//              with exit code item number + 1)
//   version:   1.02       revision: 1        (/VER: "GAME Shell version 1.02  (Rev 1)")
//   credit:    the author credit line of /?  notice: the publisher notice of both
//
// Every rule broken is reported as "FILE:LINE:COLUMN: error: what is wrong" on
// standard error (the column where one character is at fault, the line where one line
// is), and the tool ends with exit code 1 without writing anything.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/visible_text.h"
#include "shell/menu.h"

namespace tools {

namespace fs = std::filesystem;

struct DescribedItem {
    std::string File, Title;
    int Line;
};

// A value (in code page 437) and the line it came from; line 0 while the key has not
// been seen.
struct Field {
    const char* Key;
    std::string Value;
    int Line;
};

struct Description {
    std::string Path;
    Field Program{"program", "", 0}, Publisher{"publisher", "", 0}, Version{"version", "", 0},
        Revision{"revision", "", 0}, Credit{"credit", "", 0}, Notice{"notice", "", 0};
    std::vector<DescribedItem> Items;
    int Errors = 0;
};

// Every field of a description, in the order of the header.
template <typename AnyDescription>
auto Fields(AnyDescription& d)
{
    return std::array{&d.Program, &d.Publisher, &d.Version, &d.Revision, &d.Credit, &d.Notice};
}

std::string Hex(unsigned value, const char* format = "0x%02X")
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A text of the description, which is code page 437 here, as UTF-8 for a message.
std::string Shown(std::string_view cp437)
{
    std::string shown;
    for (char c : cp437) shown += platform::Utf8Encode(platform::Cp437ToUnicode(static_cast<uint8_t>(c)));
    return shown;
}

std::string Quoted(std::string_view cp437) { return "'" + Shown(cp437) + "'"; }

// "FILE:LINE:COLUMN: error: ...", without the line or the column where they are 0.
void Report(Description& d, int line, int column, const std::string& problem)
{
    std::cerr << platform::VisibleText(d.Path);
    if (line > 0) std::cerr << ':' << line;
    if (line > 0 && column > 0) std::cerr << ':' << column;
    std::cerr << ": error: " << problem << '\n';
    ++d.Errors;
}

void Report(Description& d, int line, const std::string& problem) { Report(d, line, 0, problem); }

// The names of the characters most often tried that code page 437 has not, or has
// only as the picture of a control code; any other is named by its code alone.
struct CharacterName {
    char32_t Code;
    const char* Name;
};

constexpr CharacterName CommonNames[] = {
    {0x00A7, "SECTION SIGN"},
    {0x00A9, "COPYRIGHT SIGN"},
    {0x00AE, "REGISTERED SIGN"},
    {0x00B4, "ACUTE ACCENT"},
    {0x00B6, "PILCROW SIGN"},
    {0x00C0, "LATIN CAPITAL LETTER A WITH GRAVE"},
    {0x00C1, "LATIN CAPITAL LETTER A WITH ACUTE"},
    {0x00C2, "LATIN CAPITAL LETTER A WITH CIRCUMFLEX"},
    {0x00C8, "LATIN CAPITAL LETTER E WITH GRAVE"},
    {0x00CA, "LATIN CAPITAL LETTER E WITH CIRCUMFLEX"},
    {0x00CD, "LATIN CAPITAL LETTER I WITH ACUTE"},
    {0x00D3, "LATIN CAPITAL LETTER O WITH ACUTE"},
    {0x00D4, "LATIN CAPITAL LETTER O WITH CIRCUMFLEX"},
    {0x00D8, "LATIN CAPITAL LETTER O WITH STROKE"},
    {0x00DA, "LATIN CAPITAL LETTER U WITH ACUTE"},
    {0x00E3, "LATIN SMALL LETTER A WITH TILDE"},
    {0x00F5, "LATIN SMALL LETTER O WITH TILDE"},
    {0x00F8, "LATIN SMALL LETTER O WITH STROKE"},
    {0x0152, "LATIN CAPITAL LIGATURE OE"},
    {0x0153, "LATIN SMALL LIGATURE OE"},
    {0x2013, "EN DASH"},
    {0x2014, "EM DASH"},
    {0x2018, "LEFT SINGLE QUOTATION MARK"},
    {0x2019, "RIGHT SINGLE QUOTATION MARK"},
    {0x201A, "SINGLE LOW-9 QUOTATION MARK"},
    {0x201C, "LEFT DOUBLE QUOTATION MARK"},
    {0x201D, "RIGHT DOUBLE QUOTATION MARK"},
    {0x201E, "DOUBLE LOW-9 QUOTATION MARK"},
    {0x2022, "BULLET"},
    {0x2026, "HORIZONTAL ELLIPSIS"},
    {0x20AC, "EURO SIGN"},
    {0x2122, "TRADE MARK SIGN"},
    {0xFEFF, "ZERO WIDTH NO-BREAK SPACE"},
};

std::string CodeName(char32_t c)
{
    std::string name = Hex(static_cast<unsigned>(c), "U+%04X");
    for (const CharacterName& known : CommonNames)
        if (known.Code == c) name += std::string(" ") + known.Name;
    return name;
}

// The control code whose picture in code page 437 is the character; 0 when none.
unsigned ControlCodeShowing(char32_t c)
{
    for (unsigned code = 1; code < 0x20; ++code)
        if (platform::Cp437ToUnicode(static_cast<uint8_t>(code)) == c) return code;
    return platform::Cp437ToUnicode(0x7F) == c ? 0x7F : 0;
}

// Why the character cannot stand in a description, if it cannot. The pictures of the
// control codes are refused too: written out as bytes (/VER into a file, a pipe) they
// would be those control codes. A tab may stand around a key or a value; inside one
// it is refused where the line is read.
std::optional<std::string> CharacterProblem(char32_t c)
{
    if (c == '\t' || platform::Cp437FromUnicode(c) >= 0) return std::nullopt;
    if (c < 0x20 || c == 0x7F) return "the control character " + Hex(static_cast<unsigned>(c)) + " is not allowed";
    if (c < 0xA0) return "the control character " + CodeName(c) + " is not allowed";
    if (const unsigned code = ControlCodeShowing(c))
        return CodeName(c) + " stands for the control code " + Hex(code) + " in code page 437 and is not allowed";
    return CodeName(c) + " is not in code page 437";
}

// The line in code page 437, a byte for each character, so that a byte's place is its
// column; nothing, with the fault reported, when a character has no place there.
std::optional<std::string> Cp437Line(Description& d, int line, std::string_view utf8)
{
    std::string text;
    for (std::size_t at = 0; at < utf8.size();) {
        const int column = static_cast<int>(text.size()) + 1;
        const platform::Utf8Char c = platform::Utf8DecodeAt(utf8, at);
        if (c.Length == 0) {
            Report(d, line, column,
                   "the byte " + Hex(static_cast<unsigned char>(utf8[at])) +
                       " is not UTF-8; save the description as UTF-8");
            return std::nullopt;
        }
        if (std::optional<std::string> problem = CharacterProblem(c.Code)) {
            Report(d, line, column, *problem);
            return std::nullopt;
        }
        text += c.Code == '\t' ? '\t' : static_cast<char>(platform::Cp437FromUnicode(c.Code));
        at += c.Length;
    }
    return text;
}

std::string_view Trimmed(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The launcher would show a tab inside a key or a value as a character of its own.
bool TabInside(Description& d, int line, std::string_view text, std::string_view part)
{
    const std::size_t tab = part.find('\t');
    if (tab == std::string_view::npos) return false;
    Report(d, line, static_cast<int>(static_cast<std::size_t>(part.data() - text.data()) + tab + 1),
           "a tab inside a key or a value is not allowed (around them it counts as a blank)");
    return true;
}

bool IsDosNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// At most eight characters, then optionally a dot and one to three more.
bool IsDosFileName(std::string_view name)
{
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    if (dot != std::string_view::npos && extension.empty()) return false;
    return std::all_of(base.begin(), base.end(), IsDosNameChar) &&
           std::all_of(extension.begin(), extension.end(), IsDosNameChar);
}

void CheckName(Description& d, int line, const std::string& what, std::string_view value)
{
    if (value.size() > shell::NameChars)
        Report(d, line,
               what + " is " + std::to_string(value.size()) + " characters long; at most " +
                   std::to_string(shell::NameChars) + " fit the menu");
}

// The Run entry is centred on the 80 columns and so is the bar, so the entry fits the
// bar when it is no longer than the bar.
void CheckRunEntry(Description& d, const Field& program)
{
    const std::string entry = std::string(shell::RunPrefix) + program.Value + std::string(shell::RunSuffix);
    const std::size_t bar = shell::BarRight - shell::BarLeft + 1;
    if (entry.size() > bar)
        Report(d, program.Line,
               "the Run entry " + Quoted(entry) + " is " + std::to_string(entry.size()) +
                   " characters long; the highlight bar (columns " + std::to_string(shell::BarLeft) + " to " +
                   std::to_string(shell::BarRight) + ") holds " + std::to_string(bar) +
                   ", so the program name can be at most " +
                   std::to_string(bar - shell::RunPrefix.size() - shell::RunSuffix.size()) + " characters long");
}

void ReadItem(Description& d, DescribedItem& item, std::string_view text, std::string_view value)
{
    const std::size_t blank = value.find_first_of(" \t");
    const std::string_view file = value.substr(0, blank);
    const std::string_view title = blank == std::string_view::npos ? "" : Trimmed(value.substr(blank));
    if (TabInside(d, item.Line, text, title)) return;
    if (file != "!" && !IsDosFileName(file))
        Report(d, item.Line,
               "the item's file " + Quoted(file) +
                   " is neither a DOS file name (at most 8 characters, a dot and at most 3 more: " +
                   std::to_string(shell::FileChars) + " in all) nor '!'");
    if (title.empty()) Report(d, item.Line, "the item has no title; write 'item: FILE Title'");
    CheckName(d, item.Line, "the item's title", title);
    item.File = file;
    item.Title = title;
}

void ReadField(Description& d, Field& field, std::string_view value)
{
    field.Value = value;
    if (&field == &d.Publisher) CheckName(d, field.Line, "the publisher's name", value);
    if (&field != &d.Program) return;
    CheckName(d, field.Line, "the program name", value);
    if (value.size() <= shell::NameChars) CheckRunEntry(d, field);
}

Field* FieldNamed(Description& d, std::string_view key)
{
    for (Field* field : Fields(d))
        if (key == field->Key) return field;
    return nullptr;
}

// Marks the key as given on the line, an item (no field) as one more item; false
// when the key has been given as often as it may be.
bool Claim(Description& d, int line, Field* field)
{
    if (field == nullptr) {
        if (d.Items.size() == shell::ItemSlots) {
            Report(d, line, "a third item: a disk has one or two items");
            return false;
        }
        d.Items.push_back({"", "", line});
        return true;
    }
    if (field->Line != 0) {
        Report(d, line, Quoted(field->Key) + " is given twice (first on line " + std::to_string(field->Line) + ")");
        return false;
    }
    field->Line = line;
    return true;
}

// A line with a known key counts as given even when its value is refused, so that
// a fault is reported once and not again as a missing key. The keys are ASCII, so
// they are known before the line's characters are.
void ReadLine(Description& d, int line, std::string_view utf8)
{
    const std::string_view written = Trimmed(utf8);
    if (written.empty() || written.front() == '#') return;
    const std::size_t writtenColon = written.find(':');
    const std::string_view writtenKey =
        writtenColon == std::string_view::npos ? "" : Trimmed(written.substr(0, writtenColon));
    Field* field = FieldNamed(d, writtenKey);
    const bool item = writtenKey == "item";
    if ((field != nullptr || item) && !Claim(d, line, field)) return;
    const std::optional<std::string> text = Cp437Line(d, line, utf8);
    if (!text) return;
    const std::string_view content = Trimmed(*text);
    const std::size_t colon = content.find(':');
    if (colon == std::string_view::npos) {
        Report(d, line, "expected 'key: value'");
        return;
    }
    const std::string_view key = Trimmed(content.substr(0, colon));
    if (TabInside(d, line, *text, key)) return;
    if (field == nullptr && !item) {
        Report(
            d, line,
            "unknown key " + Quoted(key) + " (the keys: program, publisher, item, version, revision, credit, notice)");
        return;
    }
    const std::string_view value = Trimmed(content.substr(colon + 1));
    if (value.empty())
        Report(d, line, Quoted(key) + " is empty");
    else if (item)
        ReadItem(d, d.Items.back(), *text, value);
    else if (!TabInside(d, line, *text, value))
        ReadField(d, *field, value);
}

void CheckComplete(Description& d)
{
    for (Field* field : Fields(d))
        if (field->Line == 0) Report(d, 0, "no " + Quoted(field->Key) + " line");
    if (d.Items.empty()) Report(d, 0, "no item: a disk has one or two items");
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// False when the file cannot be read; problems with its content are counted in Errors.
bool ReadDescription(Description& d)
{
    std::error_code error;
    std::ifstream in;
    // A FIFO or a device would be waited on, or read for ever.
    if (fs::is_regular_file(d.Path, error)) in.open(d.Path, std::ios::binary);
    if (!in.is_open()) {
        Report(d, 0, "cannot be read");
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (number == 1 && line.starts_with(ByteOrderMark)) line.erase(0, ByteOrderMark.size());
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ReadLine(d, number, line);
    }
    CheckComplete(d);
    return true;
}

// A C++ string literal of exactly these bytes: every byte outside printable ASCII as
// a three-digit octal escape (which, unlike \x, never takes in the digit after it),
// and ? escaped too, so that no ??! or ??/ can be read as a trigraph.
std::string Literal(std::string_view s)
{
    std::string literal = "\"";
    for (char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '?')
            literal += std::string("\\") + c;
        else if (byte < 0x20 || byte > 0x7E)
            literal += Hex(byte, "\\%03o");
        else
            literal += c;
    }
    return literal + "\"";
}

std::string HeaderText(const Description& d)
{
    std::ostringstream out;
    // The path as a literal too: whatever it holds, the comment stays one line.
    out << "// Made from " << Literal(d.Path) << " when the program was built: change that file, not this one.\n"
        << "#pragma once\n\n#include <string_view>\n\n#include \"shell/menu.h\"\n\nnamespace shell {\n\n";
    for (const Field* field : Fields(d)) {
        std::string name = field->Key;
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        out << "constexpr std::string_view Disk" << name << " = " << Literal(field->Value) << ";\n";
    }
    out << "constexpr DiskItem DiskItems[] = {\n";
    for (const DescribedItem& item : d.Items)
        out << "    {" << Literal(item.File) << ", " << Literal(item.Title) << "},\n";
    out << "};\n\n}  // namespace shell\n";
    return out.str();
}

int WriteHeader(const Description& d, const fs::path& header)
{
    std::error_code error;
    fs::create_directories(header.parent_path(), error);
    const fs::path partial = header.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << HeaderText(d);
        if (!out.flush()) {
            std::cerr << platform::VisibleText(header.string()) << ": error: cannot be written\n";
            return 1;
        }
    }
    fs::rename(partial, header, error);
    if (error) {
        std::cerr << platform::VisibleText(header.string()) << ": error: cannot be written: " << error.message()
                  << '\n';
        return 1;
    }
    return 0;
}

std::string UpperCased(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool SameName(const fs::path& file, std::string_view name)
{
    return UpperCased(file.filename().string()) == UpperCased(std::string(name));
}

// The shell looks its texts up in any letter case, so the disk is assembled that way too.
std::optional<fs::path> FindBeside(const fs::path& folder, std::string_view name)
{
    if (fs::is_regular_file(folder / name)) return folder / name;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && SameName(entry.path(), name)) return entry.path();
    return std::nullopt;
}

// What a disk for one system ships besides the texts: the launcher, and the start
// script made from the publisher's with the lines that find the launcher replaced.
struct DiskSystem {
    std::string_view Launcher;       // its name on the disk
    std::string_view Script;         // the start script beside the description
    std::string_view ShippedScript;  // its name on the disk
    std::string_view Comment;        // what begins a comment line of the script
    std::string_view LookUp;         // the lines that find the launcher on the disk
    std::string_view LineEnd;
};

// The shipped look-up runs the launcher beside the script or none: a disk that lost
// its own must not show another game's menu (an installed vrshell, one in ../build)
// and then start this disk's game on Run.
constexpr DiskSystem Linux{"vrshell",
                           "play.sh",
                           "play.sh",
                           "#",
                           R"sh(# >>> the launcher: on this disk only the one beside this script
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
shell="$here/vrshell"
if [ ! -e "$shell" ]; then
    echo "play.sh: this disk's launcher vrshell is missing." >&2
    exit 127
fi
if [ ! -f "$shell" ] || [ ! -x "$shell" ]; then
    echo "play.sh: this disk's launcher vrshell is not executable." >&2
    exit 127
fi
# <<< the launcher
)sh",
                           "\n"};

// cmd.exe finds labels and parses blocks reliably only with CR LF line ends. A path
// is never echoed inside the block, where a ) in it would end the block.
constexpr DiskSystem Windows{"vrshell.exe",
                             "play.bat",
                             "PLAY.BAT",
                             "rem",
                             R"bat(rem >>> the launcher: on this disk only the vrshell.exe beside this script
set "here=%~dp0"
set "shell=%~dp0vrshell.exe"
if not exist "%shell%" (
    echo play.bat: this disk's launcher vrshell.exe is missing. 1>&2
    exit /b 127
)
rem <<< the launcher
)bat",
                             "\r\n"};

std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool IsMarker(const std::string& line, const DiskSystem& system, std::string_view marker)
{
    return UpperCased(std::string(Trimmed(line)))
        .starts_with(UpperCased(std::string(system.Comment) + " " + std::string(marker) + " the launcher"));
}

// The publisher's start script with the shipped look-up of the launcher in place of
// its own; nothing when the script does not mark where its own is.
std::optional<std::string> ShippedScript(std::string_view script, const DiskSystem& system)
{
    const std::vector<std::string> lines = Lines(script);
    const auto begin = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return IsMarker(line, system, ">>>"); });
    const auto end =
        std::find_if(begin, lines.end(), [&](const std::string& line) { return IsMarker(line, system, "<<<"); });
    if (end == lines.end()) return std::nullopt;
    std::string shipped;
    auto add = [&](const std::string& line) { shipped += line + std::string(system.LineEnd); };
    std::for_each(lines.begin(), begin, add);
    for (const std::string& line : Lines(system.LookUp)) add(line);
    std::for_each(end + 1, lines.end(), add);
    return shipped;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file as it goes onto the disk: copied from From, or the made Text where From is empty.
struct Shipped {
    fs::path From;
    std::string Name;
    std::string Text;
    bool Executable;
};

// What failed, empty when nothing did.
std::string WrittenOut(int fd, std::string_view bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::strerror(errno);
        done += static_cast<std::size_t>(n);
    }
    return "";
}

std::string CopiedOut(const fs::path& from, int fd)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return platform::VisibleText(from.string()) + " cannot be read: " + std::strerror(errno);
    std::string failure;
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failure = platform::VisibleText(from.string()) + " cannot be read: " + std::strerror(errno);
        if (n <= 0) break;
        failure = WrittenOut(fd, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        if (!failure.empty()) break;
    }
    close(in);
    return failure;
}

// The file is written under a name of its own and then renamed to its shipped name:
// a link of that name in the folder is replaced, never written through, and an earlier
// file of that name stays whole until the new one is.
bool WriteInto(const fs::path& folder, const Shipped& file)
{
    const fs::path to = folder / file.Name, partial = folder / ("." + file.Name + ".partial");
    std::error_code ignored;
    fs::remove(partial, ignored);
    const int fd =
        open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, file.Executable ? 0755 : 0644);
    std::string failure = fd < 0              ? std::strerror(errno)
                          : file.From.empty() ? WrittenOut(fd, file.Text)
                                              : CopiedOut(file.From, fd);
    if (fd >= 0 && close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
    if (failure.empty() && std::rename(partial.c_str(), to.c_str()) != 0) failure = std::strerror(errno);
    if (failure.empty()) return true;
    fs::remove(partial, ignored);
    std::cerr << platform::VisibleText(to.string()) << ": error: cannot be written: " << failure << '\n';
    return false;
}

// A text that already lies in the folder stays as it is, whatever the case of its name.
bool AlreadyThere(const fs::path& folder, const Shipped& file)
{
    std::error_code error;
    return !file.From.empty() && SameName(file.From, file.Name) &&
           fs::equivalent(file.From.parent_path(), folder, error);
}

void AddStartScript(Description& d, const DiskSystem& system, const fs::path& beside, std::vector<Shipped>& files)
{
    const std::optional<fs::path> script = FindBeside(beside, system.Script);
    if (!script) {
        Report(d, 0,
               "the start script " + std::string(system.Script) + " is not beside the description in " +
                   platform::VisibleText(beside.string()) +
                   " (copy the sample disk's and put your game's command in it)");
        return;
    }
    if (std::optional<std::string> shipped = ShippedScript(ReadAll(*script), system)) {
        files.push_back({{}, std::string(system.ShippedScript), *shipped, true});
        return;
    }
    const std::string comment(system.Comment);
    Report(d, 0,
           "the start script " + platform::VisibleText((*script).string()) + " has no lines '" + comment +
               " >>> the launcher' and '" + comment +
               " <<< the launcher' around where it finds the launcher (copy them from the sample disk's " +
               std::string(system.Script) + ")");
}

// The items' texts, found beside the description, under the names it gives them.
void AddItemTexts(Description& d, std::vector<Shipped>& files)
{
    const fs::path beside = fs::absolute(d.Path).parent_path();
    for (const DescribedItem& item : d.Items) {
        if (item.File == "!") continue;
        if (std::optional<fs::path> text = FindBeside(beside, item.File))
            files.push_back({*text, item.File, "", false});
        else
            Report(d, item.Line,
                   "the item's file " + item.File + " is not in " + platform::VisibleText(beside.string()));
    }
}

// Fills the folder with the files, unless a rule was broken; what is the folder's name
// in the message that tells it is ready.
int ShipInto(const Description& d, const fs::path& folder, const std::vector<Shipped>& files, std::string_view what)
{
    if (d.Errors > 0) return 1;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        std::cerr << platform::VisibleText(folder.string()) << ": error: cannot be made: " << error.message() << '\n';
        return 1;
    }
    for (const Shipped& file : files)
        if (!AlreadyThere(folder, file) && !WriteInto(folder, file)) return 1;
    std::cout << "The " << what << " is ready in " << platform::VisibleText(folder.string()) << ":";
    for (const Shipped& file : files) std::cout << ' ' << file.Name;
    std::cout << '\n';
    return 0;
}

int Assemble(Description& d, const DiskSystem& system, const fs::path& launcher, const fs::path& folder)
{
    const fs::path beside = fs::absolute(d.Path).parent_path();
    std::vector<Shipped> files;
    if (fs::is_regular_file(launcher))
        files.push_back({launcher, std::string(system.Launcher), "", true});
    else
        Report(d, 0, "the launcher " + platform::VisibleText(launcher.string()) + " is missing; build it first");
    AddStartScript(d, system, beside, files);
    AddItemTexts(d, files);
    return ShipInto(d, folder, files, "disk");
}

// The game's name as HTML text.
std::string HtmlText(std::string_view cp437)
{
    std::string html;
    for (char c : Shown(cp437)) {
        if (c == '&')
            html += "&amp;";
        else if (c == '<')
            html += "&lt;";
        else
            html += c;
    }
    return html;
}

// The web page's files beside its program: the page as index.html, titled with the
// game's name where the template says @WEB_PAGE_TITLE@, and the items' texts, which
// the page fetches by the names the description gives them.
int WriteWebPage(Description& d, const fs::path& page, const fs::path& folder)
{
    std::vector<Shipped> files;
    if (fs::is_regular_file(page)) {
        std::string html = ReadAll(page);
        const std::string_view mark = "@WEB_PAGE_TITLE@";
        if (const std::size_t at = html.find(mark); at != std::string::npos)
            html.replace(at, mark.size(), HtmlText(d.Program.Value));
        files.push_back({{}, "index.html", html, false});
    } else {
        Report(d, 0, "the page " + platform::VisibleText(page.string()) + " is missing");
    }
    AddItemTexts(d, files);
    return ShipInto(d, folder, files, "web page");
}

int Usage()
{
    std::cerr << "usage: disk_description check DESCRIPTION\n"
                 "       disk_description header DESCRIPTION HEADER\n"
                 "       disk_description assemble DESCRIPTION LAUNCHER FOLDER\n"
                 "       disk_description assemble-windows DESCRIPTION LAUNCHER FOLDER\n"
                 "       disk_description web DESCRIPTION PAGE FOLDER\n";
    return 2;
}

std::size_t ArgumentsOf(std::string_view command)
{
    if (command == "check") return 2;
    if (command == "header") return 3;
    if (command == "assemble" || command == "assemble-windows" || command == "web") return 4;
    return 0;
}

int Run(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() != ArgumentsOf(args[0])) return Usage();
    Description d;
    d.Path = args[1];
    if (!ReadDescription(d) || d.Errors > 0) return 1;
    if (args[0] == "check") return 0;
    if (args[0] == "header") return WriteHeader(d, args[2]);
    if (args[0] == "web") return WriteWebPage(d, args[2], args[3]);
    return Assemble(d, args[0] == "assemble" ? Linux : Windows, args[2], args[3]);
}

}  // namespace tools

int main(int argc, char** argv) { return tools::Run(std::vector<std::string>(argv + 1, argv + argc)); }
