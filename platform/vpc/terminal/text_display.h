// The monitor of the virtual PC in the user's terminal: the 80x25 text screen through ncurses,
// mode 12h through the picture view. Redrawn only when video memory or the cursor changed, at
// most about 25 times a second (text that scrolled a row 10, several rows once a second until the
// machine waits for input, pictures 5, pictures that changed all over 2 or fewer): the next
// redraw is a deadline that wakes the machine.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/vpc/machine/machine.h"
#include "platform/vpc/terminal/curses_text_cells.h"
#include "platform/vpc/terminal/picture/picture_view.h"
#include "platform/vpc/terminal/screen_view.h"

namespace vpc {

// Whether the program's text window starts at the screen's top row: the console keeps the
// window, not the machine.
using TextWindowAtTop = std::function<bool()>;

class TextDisplay : public HostPeripheral {
public:
    // ncurses must be open on `terminalFd`.
    TextDisplay(Machine& machine, int terminalFd, const EnvironmentLookup& environment,
                TextWindowAtTop textWindowAtTop);

    Nanos Deadline() const override;
    void Due() override;
    // A picture window's events.
    int WakeDescriptor() const override;
    void Woken() override;

    // The terminal changed its size: everything is drawn again.
    void NoteResize();
    // Before the terminal is handed back: takes away a picture the terminal still shows.
    void Leave();

private:
    struct Shown {
        uint8_t mode;
        uint64_t generation;
        uint16_t cursor;
    };
    Shown Current() const;
    bool Changed(const Shown& now) const;
    // When a frame of the mode may be drawn next.
    Nanos NextFrame(uint8_t mode) const;
    Nanos NextTextFrame() const;
    void Update();
    // The next frame sooner or later as this one brought in no row, one or several.
    void DrawText(Nanos time);
    void LeavePictureBesideTerminal();
    // False when the picture is left for later.
    bool DrawPicture(Nanos time);
    void DrawViewNotice(const ScreenView& view, int cursorRow);
    // The host's notices: below the PC's screen where the terminal has room, and in the title.
    bool NoticeRow() const;
    void DrawNoticeRow();
    void WriteNoticeRow();
    void ShowNoticeInTitle();

    Machine& machine_;
    int terminalFd_;
    EnvironmentLookup environment_;
    TextWindowAtTop textWindowAtTop_;
    std::unique_ptr<PictureView> picture_;  // null where no view could be had
    bool pictureSought_ = false;
    CursesTextCells textCells_;
    Shown shown_{0xFF, 0, 0};
    uint64_t shownNotices_ = 0;
    bool titleSaved_ = false;
    bool redrawAll_ = true;
    // The picture view still shows the last picture beside the text screen (a window, while the
    // screen after the picture asks what to do with it).
    bool pictureBeside_ = false;
    bool besideScreenSeen_ = false;  // that screen's text window, reaching the top row, was seen
    Nanos nextDraw_ = 0;
    // When a text frame was last drawn, or put off for a terminal that took nothing more.
    Nanos lastTextLook_ = 0;
    Nanos lastWholePicture_ = 0;
    Nanos lastWholeCost_ = 0;
};

}  // namespace vpc
