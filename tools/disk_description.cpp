// Reads a disk description: the game, its publisher, its instruction items and the
// texts of /VER and /?, which the launcher is built with (it reads no file when it
// runs). Two uses:
//
//   disk_description header DESCRIPTION HEADER
//       checks the description and writes its constants as a C++ header;
//   disk_description assemble DESCRIPTION LAUNCHER FOLDER
//       checks it again and fills the folder with what a disk ships: the launcher,
//       the start script play.sh and the items' text files, all taken from beside
//       the description except the launcher.
//
// The format: one "key: value" a line; blank lines and lines whose first character
// other than a blank is # are skipped; blanks around a key and a value belong to
// neither, and a CR before the line end is taken as part of the line break.
//
//   program:   the game's name               publisher: who publishes it
//   item:      FILE Title (one or two lines: FILE is the DOS name of the text
//              beside the description, or ! for an item that ends the launcher
//              with exit code item number + 1)
//   version:   1.02       revision: 1        (/VER: "GAME Shell version 1.02  (Rev 1)")
//   credit:    the author credit line of /?  notice: the publisher notice of both
//
// Every rule broken is reported as "FILE:LINE: error: what is wrong" on standard
// error, and the tool ends with exit code 1 without writing anything.

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/menu.h"

namespace tools {

namespace fs = std::filesystem;

struct DescribedItem {
    std::string File, Title;
    int Line;
};

// A value and the line it came from; line 0 while the key has not been seen.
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

void Report(Description& d, int line, const std::string& problem)
{
    std::cerr << d.Path;
    if (line > 0) std::cerr << ':' << line;
    std::cerr << ": error: " << problem << '\n';
    ++d.Errors;
}

std::string Hex(unsigned char c)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

std::string_view Trimmed(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The shell shows every byte as a code page 437 glyph; only printable ASCII means the
// same there as in the description.
std::optional<std::string> CharacterProblem(std::string_view line)
{
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return "the control character " + Hex(byte) + " is not allowed";
        if (byte > 0x7E) return "the byte " + Hex(byte) + " is not printable ASCII";
    }
    return std::nullopt;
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

std::string Quoted(std::string_view s)
{
    std::string quoted(1, '\'');
    quoted.append(s);
    return quoted += '\'';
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

void ReadItem(Description& d, DescribedItem& item, std::string_view value)
{
    const std::size_t blank = value.find(' ');
    const std::string_view file = value.substr(0, blank);
    const std::string_view title = blank == std::string_view::npos ? "" : Trimmed(value.substr(blank));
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
// a fault is reported once and not again as a missing key.
void ReadLine(Description& d, int line, std::string_view text)
{
    const std::string_view content = Trimmed(text);
    if (content.empty() || content.front() == '#') return;
    const std::size_t colon = content.find(':');
    const std::string_view key = colon == std::string_view::npos ? "" : Trimmed(content.substr(0, colon));
    Field* field = FieldNamed(d, key);
    const bool item = key == "item";
    if ((field != nullptr || item) && !Claim(d, line, field)) return;
    if (std::optional<std::string> problem = CharacterProblem(text)) {
        Report(d, line, *problem);
        return;
    }
    if (colon == std::string_view::npos) {
        Report(d, line, "expected 'key: value'");
        return;
    }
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
        ReadItem(d, d.Items.back(), value);
    else
        ReadField(d, *field, value);
}

void CheckComplete(Description& d)
{
    for (Field* field : Fields(d))
        if (field->Line == 0) Report(d, 0, "no " + Quoted(field->Key) + " line");
    if (d.Items.empty()) Report(d, 0, "no item: a disk has one or two items");
}

// False when the file cannot be read; problems with its content are counted in Errors.
bool ReadDescription(Description& d)
{
    std::ifstream in(d.Path, std::ios::binary);
    if (!in) {
        Report(d, 0, "cannot be read");
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ReadLine(d, number, line);
    }
    CheckComplete(d);
    return true;
}

// Only printable ASCII reaches here, so a quote and a backslash are all that need escapes.
std::string Literal(std::string_view s)
{
    std::string literal = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') literal += '\\';
        literal += c;
    }
    return literal + "\"";
}

std::string HeaderText(const Description& d)
{
    std::ostringstream out;
    out << "// Made from " << d.Path << " when the program was built: change that file, not this one.\n"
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
            std::cerr << header.string() << ": error: cannot be written\n";
            return 1;
        }
    }
    fs::rename(partial, header, error);
    if (error) {
        std::cerr << header.string() << ": error: cannot be written: " << error.message() << '\n';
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

struct Shipped {
    fs::path From;
    std::string Name;
};

// A file that already lies in the folder stays as it is, whatever the case of its name.
bool CopyInto(const fs::path& folder, const Shipped& file)
{
    const fs::path to = folder / file.Name;
    std::error_code error;
    if (SameName(file.From, file.Name) && fs::equivalent(file.From.parent_path(), folder, error)) return true;
    fs::copy_file(file.From, to, fs::copy_options::overwrite_existing, error);
    if (error) std::cerr << to.string() << ": error: cannot be written: " << error.message() << '\n';
    return !error;
}

int Assemble(Description& d, const fs::path& launcher, const fs::path& folder)
{
    const fs::path beside = fs::absolute(d.Path).parent_path();
    std::vector<Shipped> files;
    if (fs::is_regular_file(launcher))
        files.push_back({launcher, "vrshell"});
    else
        Report(d, 0, "the launcher " + launcher.string() + " is missing; build it first");
    if (std::optional<fs::path> script = FindBeside(beside, "play.sh"))
        files.push_back({*script, "play.sh"});
    else
        Report(d, 0,
               "the start script play.sh is not beside the description in " + beside.string() +
                   " (copy the sample disk's and put your game's command in it)");
    for (const DescribedItem& item : d.Items) {
        if (item.File == "!") continue;
        if (std::optional<fs::path> text = FindBeside(beside, item.File))
            files.push_back({*text, item.File});
        else
            Report(d, item.Line, "the item's file " + item.File + " is not in " + beside.string());
    }
    if (d.Errors > 0) return 1;

    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        std::cerr << folder.string() << ": error: cannot be made: " << error.message() << '\n';
        return 1;
    }
    for (const Shipped& file : files)
        if (!CopyInto(folder, file)) return 1;
    std::cout << "The disk is ready in " << folder.string() << ":";
    for (const Shipped& file : files) std::cout << ' ' << file.Name;
    std::cout << '\n';
    return 0;
}

int Usage()
{
    std::cerr << "usage: disk_description header DESCRIPTION HEADER\n"
                 "       disk_description assemble DESCRIPTION LAUNCHER FOLDER\n";
    return 2;
}

int Run(const std::vector<std::string>& args)
{
    const bool header = args.size() == 3 && args[0] == "header";
    const bool assemble = args.size() == 4 && args[0] == "assemble";
    if (!header && !assemble) return Usage();
    Description d;
    d.Path = args[1];
    if (!ReadDescription(d) || d.Errors > 0) return 1;
    return header ? WriteHeader(d, args[2]) : Assemble(d, args[2], args[3]);
}

}  // namespace tools

int main(int argc, char** argv) { return tools::Run(std::vector<std::string>(argv + 1, argv + argc)); }
