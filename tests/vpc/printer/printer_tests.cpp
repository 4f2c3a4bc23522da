// Print screen on the host: the page that comes out, where it goes, and the status byte.
#include <gtest/gtest.h>
#include <dirent.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/hardware.h"
#include "platform/vpc/machine/machine.h"
#include "platform/vpc/printer/print_destination.h"
#include "platform/vpc/terminal/notices.h"
#include "platform/vpc/printer/screen_page.h"
#include "tests/support/temporary_folder.h"

namespace vpc {
namespace {

using Bytes = std::vector<uint8_t>;

struct Png {
    int width = 0;
    int height = 0;
    Bytes grey;  // one byte a pixel
    bool White(int x, int y) const { return grey[static_cast<size_t>(y) * width + x] >= 128; }
};

Png ReadPng(const std::string& path) {
    Png result;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return result;
    png.format = PNG_FORMAT_GRAY;
    result.grey.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, result.grey.data(), 0, nullptr)) return Png();
    result.width = static_cast<int>(png.width);
    result.height = static_cast<int>(png.height);
    return result;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool IsEmptyFolder(const std::string& path) {
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) return false;
    int entries = 0;
    while (dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++entries;
    }
    closedir(folder);
    return entries == 0;
}

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        ASSERT_EQ(mkdir((folder_.Path() + "/work").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((folder_.Path() + "/spool").c_str(), 0755), 0);
        ASSERT_EQ(chdir((folder_.Path() + "/work").c_str()), 0);
        PlugPrinterCable("");
    }
    void TearDown() override {
        chdir("/");
    }

    uint8_t Status() { return machine_.At(0x0050, 0x0000); }

    // NIMBO_LPT1 as `cable`, with pages for the spooler waiting in spool/.
    void PlugPrinterCable(const char* cable) {
        HostSettings settings;
        settings.printerCable = cable;
        settings.temporaryFolder = folder_.Path() + "/spool";
        PlugPrinter(settings, [] { return false; });
    }

    void ShowPicture(const Bytes& picture) {
        machine_.Bios().SetVideoMode(VideoModeGraphics);
        std::memcpy(&machine_.At(0xA000, 0), picture.data(), picture.size());
    }
    void WriteText(int column, int row, const std::string& text, uint8_t attribute = 0x07) {
        for (size_t i = 0; i < text.size(); ++i) {
            uint16_t offset = static_cast<uint16_t>((row * 80 + column + i) * 2);
            machine_.At(0xB800, offset) = static_cast<uint8_t>(text[i]);
            machine_.At(0xB800, offset + 1) = attribute;
        }
    }

    // A fake spooler first on the PATH: it notes its arguments and keeps a copy of the file.
    void InstallFakeSpooler(int exitCode) {
        std::string bin = folder_.Path() + "/bin";
        mkdir(bin.c_str(), 0755);
        std::ofstream script(bin + "/lp");
        script << "#!/bin/sh\n"
               << "printf '%s\\n' \"$@\" > '" << folder_.Path() << "/lp-arguments'\n"
               << "for last; do :; done\n"
               << "cp \"$last\" '" << folder_.Path() << "/lp-file'\n"
               << "exit " << exitCode << "\n";
        script.close();
        chmod((bin + "/lp").c_str(), 0755);
        setenv("PATH", (bin + ":/usr/local/bin:/usr/bin:/bin").c_str(), 1);
    }
    std::vector<std::string> SpoolerArguments() {
        std::istringstream lines(ReadText(folder_.Path() + "/lp-arguments"));
        std::vector<std::string> arguments;
        for (std::string line; std::getline(lines, line);) arguments.push_back(line);
        return arguments;
    }

    Machine machine_;
    MachineScope scope_{machine_};
    TemporaryFolder folder_{"nimbo-printer-test"};
};

Bytes PatternPicture() {
    Bytes picture(38400);
    for (size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<uint8_t>(i * 7 + i / 80 * 3);
    }
    return picture;
}

TEST_F(PrinterTest, PictureScreenBecomesAPngOfItsPixels) {
    Bytes picture = PatternPicture();
    ShowPicture(picture);
    BiosPrintScreen();
    EXPECT_EQ(Status(), PrintScreenDone);

    Png page = ReadPng("nimbo-print-001.png");
    ASSERT_EQ(page.width, 640);
    ASSERT_EQ(page.height, 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            bool white = (picture[static_cast<size_t>(y) * 80 + x / 8] >> (7 - x % 8)) & 1;
            ASSERT_EQ(page.White(x, y), white) << "pixel " << x << "," << y;
        }
    }
}

// Whether the page cell of text column `column`, row `row` has any ink, and its dots.
std::string CellDots(const Png& page, int column, int row) {
    std::string dots;
    for (int y = 0; y < kPageCellHeight; ++y) {
        for (int x = 0; x < kPageCellWidth; ++x) {
            dots += page.White(column * kPageCellWidth + x, row * kPageCellHeight + y) ? '.' : '#';
        }
    }
    return dots;
}

TEST_F(PrinterTest, TextScreenIsPrintedBlackOnWhite) {
    machine_.Bios().SetVideoMode(VideoModeText);
    WriteText(0, 0, "HELLO");
    WriteText(10, 24, "ab", 0x70);  // dark letters on a light ground print the same
    WriteText(20, 12, "\xC4\xC4", 0x1F);
    BiosPrintScreen();
    ASSERT_EQ(Status(), PrintScreenDone);

    Png page = ReadPng("nimbo-print-001.png");
    ASSERT_EQ(page.width, 80 * kPageCellWidth);
    ASSERT_EQ(page.height, 25 * kPageCellHeight);
    const std::string blank(kPageCellWidth * kPageCellHeight, '.');

    std::vector<std::pair<int, int>> inked = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0},
                                              {10, 24}, {11, 24}, {20, 12}, {21, 12}};
    for (auto cell : inked) {
        EXPECT_NE(CellDots(page, cell.first, cell.second), blank) << cell.first << "," << cell.second;
    }
    EXPECT_EQ(CellDots(page, 5, 0), blank);
    EXPECT_EQ(CellDots(page, 12, 24), blank);
    EXPECT_EQ(CellDots(page, 40, 6), blank);
    // Letters are told apart and repeat alike.
    EXPECT_EQ(CellDots(page, 2, 0), CellDots(page, 3, 0));
    EXPECT_NE(CellDots(page, 0, 0), CellDots(page, 1, 0));
    EXPECT_NE(CellDots(page, 10, 24), CellDots(page, 11, 24));
    // A line-drawing stroke runs to the cell's edges, so that neighbours join up.
    for (int x = 0; x < kPageCellWidth * 2; ++x) {
        int y = 12 * kPageCellHeight + kPageCellHeight / 2;
        EXPECT_FALSE(page.White(20 * kPageCellWidth + x, y)) << x;
    }
}

TEST_F(PrinterTest, EachPrintTakesTheNextFreeNumber) {
    std::ofstream("nimbo-print-001.png") << "an earlier page";
    std::ofstream("nimbo-print-002.png") << "another";
    ShowPicture(Bytes(38400, 0xFF));
    BiosPrintScreen();
    BiosPrintScreen();
    EXPECT_EQ(ReadText("nimbo-print-001.png"), "an earlier page");
    EXPECT_EQ(ReadText("nimbo-print-002.png"), "another");
    EXPECT_EQ(ReadPng("nimbo-print-003.png").width, 640);
    EXPECT_EQ(ReadPng("nimbo-print-004.png").width, 640);
    EXPECT_FALSE(Exists("nimbo-print-005.png"));
}

TEST_F(PrinterTest, StatusByteTellsFailure) {
    ShowPicture(Bytes(38400, 0));
    // A working folder that has gone away takes no file, not even for root.
    ASSERT_EQ(rmdir((folder_.Path() + "/work").c_str()), 0);
    BiosPrintScreen();
    EXPECT_EQ(Status(), PrintScreenError);

    ASSERT_EQ(chdir(folder_.Path().c_str()), 0);
    for (const char* setting : {"none", "printer", "lp:", "file:x"}) {
        PlugPrinterCable(setting);
        BiosPrintScreen();
        EXPECT_EQ(Status(), PrintScreenError) << setting;
    }
    PlugPrinterCable("file");
    BiosPrintScreen();
    EXPECT_EQ(Status(), PrintScreenDone);
    EXPECT_TRUE(Exists("nimbo-print-001.png"));
}

// Each failure in words, for the host's notices; the PC's screen is left to the program.
TEST_F(PrinterTest, FailuresSayWhy) {
    ShowPicture(Bytes(38400, 0));
    image::BilevelImage page = CurrentScreenPage();
    struct Case {
        const char* cable;
        std::string spooler;  // a fake lp's last words and exit code; empty: no lp on the PATH
        std::string reason;
    } cases[] = {
        {"none", "", "no printer is plugged in"},
        {"printer", "", "no such printer cable (file, lp, lp:QUEUE or none)"},
        {"lp:Q", "echo 'lp: Error - The printer or class does not exist.' >&2; exit 1",
         "lp: Error - The printer or class does not exist."},
        {"lp", "exit 2", "lp: ended with code 2"},
        {"lp", "", "lp: cannot run lp: No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string bin = folder_.Path() + "/bin";
        std::filesystem::remove_all(bin);
        mkdir(bin.c_str(), 0755);
        if (!c.spooler.empty()) {
            std::ofstream(bin + "/lp") << "#!/bin/sh\n" << c.spooler << "\n";
            chmod((bin + "/lp").c_str(), 0755);
        }
        setenv("PATH", (bin + (c.spooler.empty() ? "" : ":/usr/bin:/bin")).c_str(), 1);
        PlugPrinterCable(c.cable);
        std::string failure;
        EXPECT_FALSE(DeliverPage(page, &failure)) << c.cable;
        EXPECT_EQ(failure, std::string("NIMBO_LPT1=") + c.cable + ": the page was not printed: " + c.reason);
    }
    setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);

    // A spool folder or a working folder that takes no file (not even for root: it is gone).
    ASSERT_EQ(rmdir((folder_.Path() + "/spool").c_str()), 0);
    PlugPrinterCable("lp");
    std::string failure;
    EXPECT_FALSE(DeliverPage(page, &failure));
    EXPECT_EQ(failure, "NIMBO_LPT1=lp: the page was not printed: cannot write the page for lp in " +
                           folder_.Path() + "/spool: No such file or directory");
    ASSERT_EQ(rmdir((folder_.Path() + "/work").c_str()), 0);
    PlugPrinterCable("file");
    EXPECT_FALSE(DeliverPage(page, &failure));
    EXPECT_EQ(failure, "NIMBO_LPT1=file: the page was not printed: cannot write "
                       "./nimbo-print-001.png: No such file or directory");

    // The print-screen service makes it a notice, named after the program, until a page gets
    // through.
    BiosPrintScreen();
    EXPECT_EQ(Status(), PrintScreenError);
    EXPECT_EQ(NoticeLine(), std::string(program_invocation_short_name) + ": " + failure);
    ASSERT_EQ(chdir(folder_.Path().c_str()), 0);
    BiosPrintScreen();
    EXPECT_EQ(Status(), PrintScreenDone);
    EXPECT_EQ(NoticeLine(), "");
}

TEST_F(PrinterTest, RequestWhileBusyIsIgnored) {
    ShowPicture(Bytes(38400, 0));
    machine_.At(0x0050, 0x0000) = PrintScreenBusy;
    BiosPrintScreen();
    EXPECT_EQ(Status(), PrintScreenBusy);
    EXPECT_FALSE(Exists("nimbo-print-001.png"));
}

TEST_F(PrinterTest, SpoolerGetsFixedArgumentsAndThePage) {
    InstallFakeSpooler(0);
    ShowPicture(PatternPicture());

    PlugPrinterCable("lp");
    BiosPrintScreen();
    EXPECT_EQ(Status(), PrintScreenDone);
    // The job is titled by what it is and when, not by the file that waits for the spooler.
    std::vector<std::string> arguments = SpoolerArguments();
    ASSERT_EQ(arguments.size(), 3U);
    EXPECT_EQ(arguments[0], "-t");
    EXPECT_TRUE(std::regex_match(arguments[1], std::regex("NIMBO fax \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d")))
        << arguments[1];
    EXPECT_EQ(ReadPng(folder_.Path() + "/lp-file").width, 640);

    PlugPrinterCable("lp:Office_2.north-wing");
    BiosPrintScreen();
    EXPECT_EQ(Status(), PrintScreenDone);
    arguments = SpoolerArguments();
    ASSERT_EQ(arguments.size(), 5U);
    EXPECT_EQ(arguments[0], "-t");
    EXPECT_EQ(arguments[2], "-d");
    EXPECT_EQ(arguments[3], "Office_2.north-wing");
    EXPECT_EQ(arguments[4].compare(0, folder_.Path().size() + 7, folder_.Path() + "/spool/"), 0) << arguments[4];

    // Nothing is left behind in the spool folder, and nothing in the working folder.
    EXPECT_TRUE(IsEmptyFolder(folder_.Path() + "/spool"));
    EXPECT_TRUE(IsEmptyFolder(folder_.Path() + "/work"));
}

TEST_F(PrinterTest, SpoolerRefusalAndUnplainQueueNamesFail) {
    InstallFakeSpooler(1);
    ShowPicture(Bytes(38400, 0));
    PlugPrinterCable("lp");
    BiosPrintScreen();
    EXPECT_EQ(Status(), PrintScreenError);
    ASSERT_EQ(std::remove((folder_.Path() + "/lp-arguments").c_str()), 0);

    InstallFakeSpooler(0);
    for (const char* setting : {"lp:a b", "lp:x;touch y", "lp:$(id)", "lp:../queue", "lp:q/r",
                                "lp:a\nb", "lp: "}) {
        PlugPrinterCable(setting);
        BiosPrintScreen();
        EXPECT_EQ(Status(), PrintScreenError) << setting;
        EXPECT_FALSE(Exists(folder_.Path() + "/lp-arguments")) << "lp ran for " << setting;
    }
}

}  // namespace
}  // namespace vpc
