#include "tools/nimbo-demod/command_line.h"

#include <cstdlib>
#include <stdexcept>

namespace demod {

const char kHelp[] =
    "Usage: nimbo-demod [OPTIONS] IN -o OUT\n"
    "\n"
    "Decodes the weather charts in a recording of a shortwave fax broadcast: WAV, FLAC or\n"
    "another format libsndfile reads, mono or stereo, at 6000 samples a second or more.\n"
    "\n"
    "Every chart found becomes its own file, numbered: -o chart.png gives chart-1.png,\n"
    "chart-2.png ... The extension chooses the form:\n"
    "  .png   the chart as received, 640 pixels wide, a row per fax line\n"
    "  .pbm   the same as binary PBM\n"
    "  other  a picture file as nimbo saves and loads it: exactly 38400 bytes, the chart's\n"
    "         first 480 rows (a shorter chart filled with white)\n"
    "\n"
    "A chart begins at its start signal; its phasing lines give the line start and the\n"
    "recording's clock error. It ends at its stop signal or where the recording ends.\n"
    "\n"
    "Options, each taken as given instead of found:\n"
    "  --centre HZ   the subcarrier's centre frequency (1900)\n"
    "  --shift HZ    white minus black (800)\n"
    "  --lpm N       lines a minute, 120 or 60 (from the phasing; 120 without)\n"
    "  --ioc N       index of cooperation, 576 or 288: only that start signal counts\n"
    "  --ppm N       the recording's clock error in parts per million (measured)\n"
    "  --start       a chart from the first sample on, without a start signal\n"
    "  -h, --help    this text\n"
    "\n"
    "Exit status: 0 when charts were written; 1 when the recording could not be read or\n"
    "held no chart, or a file could not be written; 2 for a wrong command line.\n";

namespace {

bool ParseNumber(const std::string& text, double* number) {
    char* end = nullptr;
    *number = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, CommandLine* line, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            line->help = true;
            return true;
        }
        if (argument == "--start") {
            line->options.manualStart = true;
            continue;
        }
        const bool takesValue = argument == "-o" || argument == "--centre" ||
                                argument == "--shift" || argument == "--lpm" ||
                                argument == "--ioc" || argument == "--ppm";
        if (takesValue) {
            if (i + 1 == argc) {
                *error = argument + " needs a value";
                return false;
            }
            const std::string value = argv[++i];
            double number = 0;
            if (argument == "-o") {
                line->output = value;
            } else if (!ParseNumber(value, &number)) {
                *error = argument + " takes a number, not '" + value + "'";
                return false;
            } else if (argument == "--centre") {
                line->options.centreHz = number;
            } else if (argument == "--shift") {
                line->options.shiftHz = number;
            } else if ((argument == "--lpm" || argument == "--ioc") && number != int(number)) {
                *error = argument + " takes a whole number, not '" + value + "'";
                return false;
            } else if (argument == "--lpm") {
                line->options.lpm = int(number);
            } else if (argument == "--ioc") {
                line->options.ioc = int(number);
            } else {
                line->options.ppm = number;
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            *error = "unknown option " + argument;
            return false;
        } else if (!line->input.empty()) {
            *error = "one recording at a time";
            return false;
        } else {
            line->input = argument;
        }
    }
    if (line->input.empty() || line->output.empty()) {
        *error = "a recording and -o OUT are needed";
        return false;
    }
    try {
        CheckOptions(line->options);
    } catch (const std::invalid_argument& invalid) {
        *error = invalid.what();
        return false;
    }
    return true;
}

}  // namespace demod
