// nimbo: once 480 rows are full the picture moves up a row each time a row is complete.
#include "app/fax_reception.h"
#include "tests/app/picture_session.h"
#include "tests/support/program_texts.h"

namespace vpc {
namespace {

class ScrollingReceptionTest : public PictureSession {
protected:
    void Receive(const Bytes& stream, std::function<bool()> done) {
        for (uint8_t byte : stream) port.cable.SendAt(0, byte);
        Run(ReceiveFax, {{done, {Char('x')}}, {Shows(ProgramText("menu_selection")), {Char('d')}}});
    }
};

// After the scroll, picture offset j shows byte j + 79; row 0 column 0 has left the screen.
Bytes ScrolledOnce(const Bytes& stream) {
    Bytes expected(38400, 0);
    std::copy(stream.begin() + 79, stream.begin() + 38399, expected.begin());
    return expected;
}

TEST_F(ScrollingReceptionTest, TheScreenMovesUpBeforeThe38400thByteIsAwaitedLeavingTheBottomRowBlack) {
    Bytes stream = Pattern(38399);
    // The last byte, placed at row 479 column 79, has moved up to row 478.
    Receive(stream, VideoHolds(38319, stream[38398]));
    EXPECT_EQ(Picture(), ScrolledOnce(stream));
}

TEST_F(ScrollingReceptionTest, The38400thByteLandsAtRow479ColumnZero) {
    Bytes stream = Pattern(38400);
    Receive(stream, VideoHolds(38320, stream[38399]));
    Bytes expected = ScrolledOnce(stream);
    expected[38320] = stream[38399];
    EXPECT_EQ(Picture(), expected);
}

}  // namespace
}  // namespace vpc
