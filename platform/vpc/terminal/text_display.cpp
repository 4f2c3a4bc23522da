#define NCURSES_WIDECHAR 1
#include "platform/vpc/terminal/text_display.h"

#include <ncursesw/curses.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/pc/screens.h"
#include "platform/vpc/terminal/shared/cp437.h"
#include "platform/vpc/terminal/shared/cp437_stand_ins.h"
#include "platform/vpc/terminal/keyboard.h"
#include "platform/vpc/terminal/notices.h"
#include "platform/vpc/terminal/screen_view.h"
#include "platform/vpc/terminal/text_colors.h"
#include "platform/vpc/terminal/shared/write_to_terminal.h"

namespace vpc {
namespace {

const Nanos kTextInterval = 40 * kMillisecond;     // 25 redraws a second
// Lines streaming past scroll the window at every frame and are not read one by one, while a
// frame that scrolls costs ncurses some 400,000 instructions, most of them whatever it shows:
// 10 a second for a line at a time, one for several. The last frame of a stream comes as soon as
// the line goes quiet (NextTextFrame).
const Nanos kScrollingTextInterval = 100 * kMillisecond;
const Nanos kStreamingTextInterval = 1000 * kMillisecond;
// A line quiet that long has stopped for now; a stream's pauses are shorter.
const Nanos kQuietLine = 50 * kMillisecond;
// 5 a second: a picture painted at the line's full rate changes a few cell rows a frame, and each of
// them is worked out again at every frame until it is whole.
const Nanos kPictureInterval = 200 * kMillisecond;
// A picture that changed all over (a scroll, an image mode) costs a whole render: at most 2 a
// second, and fewer where one takes long (large sixel images), so that they keep to a share of
// the time.
const Nanos kWholePictureInterval = 500 * kMillisecond;
const Nanos kWholePictureShare = 50;  // at most one part in this

// By the rows a frame brought in, scrolled or else written anew beside the cursor's: none, a
// line, or several (lines streaming past faster than the frames, say, which scroll nothing that
// was shown).
Nanos TextIntervalAfter(int rowsScrolled, int rowsDrawn) {
    int brought = rowsScrolled > 0 ? rowsScrolled : rowsDrawn - 1;
    if (brought <= 0) return kTextInterval;
    return brought == 1 ? kScrollingTextInterval : kStreamingTextInterval;
}

// A terminal still holding much of what it was sent (a slow link, output stopped) gets the next
// frame once it has taken it, so that the machine does not wait in ncurses' write meanwhile.
bool TakesMoreOutput(int terminalFd) {
    pollfd output = {terminalFd, POLLOUT, 0};
    return poll(&output, 1, 0) == 1 && (output.revents & POLLOUT) != 0;
}

// Keys from a picture window into the PC's keyboard, decoded as the terminal's are.
WindowKeys TypeInto(Keyboard* keyboard) {
    return [keyboard](const std::string& typed) {
        if (keyboard == nullptr) return;
        TerminalKeyDecoder decoder;
        PcKey key;
        for (uint32_t character : Utf8CodePoints(typed)) {
            if (decoder.Feed(character, key)) keyboard->Type(key);
        }
        // Escape alone: nothing more follows it from a window.
        if (decoder.Waiting() && decoder.GiveUp(key)) keyboard->Type(key);
    };
}

}  // namespace

TextDisplay::TextDisplay(Machine& machine, int terminalFd, const EnvironmentLookup& environment,
                         TextWindowAtTop textWindowAtTop)
    : machine_(machine), terminalFd_(terminalFd), environment_(environment),
      textWindowAtTop_(std::move(textWindowAtTop)), textCells_(LocaleIsUnicode()) {
    // Without colours, intensity is bold and a coloured background reverse video.
    if (has_colors() && !NoColourAsked(environment)) {
        start_color();
        PrepareTextColors();
    }
}

TextDisplay::Shown TextDisplay::Current() const {
    const uint8_t* memory = machine_.Memory();
    uint16_t cursor = static_cast<uint16_t>(memory[kBiosCursorAddress] | memory[kBiosCursorAddress + 1] << 8);
    return Shown{machine_.Bios().VideoMode(), machine_.Clock().VideoGeneration(), cursor};
}

bool TextDisplay::Changed(const Shown& now) const {
    return redrawAll_ || now.mode != shown_.mode || now.generation != shown_.generation ||
           (now.mode != VideoModeGraphics && now.cursor != shown_.cursor) ||
           NoticesGeneration() != shownNotices_;
}

// A new mode is shown at once; other changes wait for the throttle.
Nanos TextDisplay::Deadline() const {
    Shown now = Current();
    if (!Changed(now)) return kNever;
    return now.mode == shown_.mode ? NextFrame(now.mode) : 0;
}

Nanos TextDisplay::NextFrame(uint8_t mode) const {
    if (mode == VideoModeGraphics) return nextDraw_;
    return NextTextFrame();
}

// Once the machine has waited a moment for input, the screen holds all that the line brought: it
// is drawn then, at the pace of changes within the screen, rather than at the end of a stream's
// interval.
Nanos TextDisplay::NextTextFrame() const {
    Nanos since = machine_.Clock().WaitingForInputSince();
    if (since == kNever) return nextDraw_;
    return std::min(nextDraw_, std::max(since + kQuietLine, lastTextLook_ + kTextInterval));
}

void TextDisplay::Due() { Update(); }

void TextDisplay::NoteResize() { redrawAll_ = true; }

int TextDisplay::WakeDescriptor() const {
    const bool showing = shown_.mode == VideoModeGraphics || pictureBeside_;
    return picture_ && showing ? picture_->EventDescriptor() : -1;
}

void TextDisplay::Woken() {
    if (picture_) picture_->Service();
}

void TextDisplay::Update() {
    Shown now = Current();
    if (!Changed(now)) {
        return;
    }
    Nanos time = machine_.Clock().HostNow();
    if (now.mode == shown_.mode) {
        if (time < NextFrame(now.mode)) return;
        if (!TakesMoreOutput(terminalFd_)) {
            nextDraw_ = time + kTextInterval;
            lastTextLook_ = time;
            return;
        }
    }
    if (now.mode == VideoModeGraphics) {
        if (!DrawPicture(time)) return;
    } else {
        if (shown_.mode == VideoModeGraphics && picture_) {
            pictureBeside_ = picture_->ShowsBesideText();
            besideScreenSeen_ = false;
            if (!pictureBeside_) picture_->Leave();
            redrawAll_ = true;
        }
        LeavePictureBesideTerminal();
        DrawText(time);
    }
    if (NoticesGeneration() != shownNotices_) ShowNoticeInTitle();
    shown_ = now;
    shownNotices_ = NoticesGeneration();
    redrawAll_ = false;
}

void TextDisplay::DrawText(Nanos time) {
    if (redrawAll_) {
        erase();
        clearok(curscr, TRUE);
        textCells_.Forget();
    }
    const uint8_t* memory = machine_.Memory();
    int cursorColumn = memory[kBiosCursorAddress];
    int cursorRow = memory[kBiosCursorAddress + 1];
    ScreenView view = ViewHoldingCursor(LINES, COLS, cursorRow, cursorColumn);
    int scrolled = textCells_.Draw(memory + kTextMemoryAddress, view);
    int shownRow = cursorRow - view.firstRow, shownColumn = cursorColumn - view.firstColumn;
    DrawViewNotice(view, shownRow);
    DrawNoticeRow();
    bool cursorShown = shownRow >= 0 && shownRow < view.rows && shownColumn >= 0 &&
                       shownColumn < view.columns;
    curs_set(cursorShown ? 1 : 0);
    if (cursorShown) {
        move(shownRow, shownColumn);
    }
    refresh();
    lastTextLook_ = time;
    // A frame asked to draw everything tells nothing of what the program writes.
    nextDraw_ = time + TextIntervalAfter(scrolled, redrawAll_ ? 0 : textCells_.RowsDrawn());
}

// A row of its own below the 25 of the PC's screen, or none.
bool TextDisplay::NoticeRow() const { return LINES > TextRows && !NoticeLine().empty(); }

void TextDisplay::DrawNoticeRow() {
    if (LINES <= TextRows) return;
    move(TextRows, 0);
    clrtoeol();
    if (!NoticeRow()) return;
    attron(A_REVERSE);
    mvaddnstr(TextRows, 0, NoticeLine().c_str(), COLS);
    attroff(A_REVERSE);
}

// Beside a picture, which the terminal is written for directly, not through ncurses.
void TextDisplay::WriteNoticeRow() {
    if (!NoticeRow()) return;
    std::string line = NoticeLine();
    // Short of the last column, so that the terminal does not scroll.
    line.resize(static_cast<size_t>(std::max(COLS - 1, 0)), ' ');
    std::string out = "\x1b[" + std::to_string(LINES) + ";1H\x1b[7m" + line + "\x1b[0m";
    WriteToTerminal(terminalFd_, out);
}

// The terminal keeps the title it had on its title stack, where one has it, until the notices end.
void TextDisplay::ShowNoticeInTitle() {
    std::string notice = NoticeLine();
    std::string out;
    if (!notice.empty() && !titleSaved_) out += "\x1b[22;2t";
    out += "\x1b]2;" + notice + "\x07";
    if (notice.empty() && titleSaved_) out += "\x1b[23;2t";
    titleSaved_ = !notice.empty();
    WriteToTerminal(terminalFd_, out);
}

// At the top right, out of the cursor's way.
void TextDisplay::DrawViewNotice(const ScreenView& view, int cursorRow) {
    std::string notice = ViewNotice(view);
    if (notice.empty() || view.rows < 2) return;
    int row = cursorRow == 0 ? view.rows - 1 : 0;
    textCells_.ForgetRow(row);
    int length = std::min(static_cast<int>(notice.size()), view.columns);
    attron(A_REVERSE);
    mvaddnstr(row, view.columns - length, notice.c_str(), length);
    attroff(A_REVERSE);
}

bool TextDisplay::DrawPicture(Nanos time) {
    if (!pictureSought_) {
        std::string problem;
        picture_ = MakePictureView(terminalFd_, environment_, TypeInto(CurrentKeyboard()), problem);
        pictureSought_ = true;
        if (!problem.empty()) {
            SetNotice(kPictureNoticeTopic, std::string(program_invocation_short_name) + ": " + problem);
        }
    }
    if (!picture_) {
        // Nothing can show the picture: the text written over it still shows, with the notice
        // that says why.
        DrawText(time);
        return true;
    }
    bool entering = shown_.mode != VideoModeGraphics;
    pictureBeside_ = false;
    if (entering) {
        curs_set(0);
        refresh();
    }
    if (entering || redrawAll_) {
        picture_->Forget();
    }
    TextCell text[TextColumns * TextRows];
    const uint8_t* cells = machine_.Memory() + kTextMemoryAddress;
    for (int i = 0; i < TextColumns * TextRows; ++i) {
        text[i] = TextCell{cells[2 * i], cells[2 * i + 1]};
    }
    const uint8_t* picture = machine_.Memory() + kVgaMemoryAddress;
    int rows = NoticeRow() ? LINES - 1 : LINES;
    PictureChange change = picture_->Pending(picture, text, COLS, rows);
    // What the user asked for (the picture itself, a new size) is drawn at once.
    bool asked = entering || redrawAll_;
    Nanos wholeDue =
        lastWholePicture_ + std::max(kWholePictureInterval, kWholePictureShare * lastWholeCost_);
    if (change == PictureChange::Whole && !asked && time < wholeDue) {
        nextDraw_ = wholeDue;
        return false;
    }
    if (change != PictureChange::None) {
        picture_->Draw(picture, text, COLS, rows);
        WriteNoticeRow();
    }
    if (change == PictureChange::Whole) {
        lastWholePicture_ = time;
        lastWholeCost_ = machine_.Clock().HostNow() - time;
    }
    nextDraw_ = time + kPictureInterval;
    return true;
}

// The screen after the picture takes the whole of it (its text window reaches the top row); it is
// left once the text window starts lower, under the terminal's header again. A frame drawn before
// that screen set its window sees the terminal's, which must not count.
void TextDisplay::LeavePictureBesideTerminal() {
    if (!pictureBeside_) return;
    if (textWindowAtTop_()) {
        besideScreenSeen_ = true;
        return;
    }
    if (!besideScreenSeen_) return;
    picture_->Leave();
    pictureBeside_ = false;
}

void TextDisplay::Leave() {
    if ((shown_.mode == VideoModeGraphics || pictureBeside_) && picture_) {
        picture_->Leave();
    }
    pictureBeside_ = false;
    if (titleSaved_) WriteToTerminal(terminalFd_, "\x1b]2;\x07\x1b[23;2t");
    titleSaved_ = false;
}

}  // namespace vpc
