// nimbo-polled: after row 350 the picture starts again at row 0 column 0, over the old one.
#include "app/fax_reception.h"
#include "tests/app/picture_session.h"
#include "tests/support/program_texts.h"

namespace vpc {
namespace {

class WrappingReceptionTest : public PictureSession {};

TEST_F(WrappingReceptionTest, The28080thByteLandsAtRowZeroColumnZeroAndRows351To479StayBlack) {
    Bytes stream = Pattern(28081);
    for (uint8_t byte : stream) port.cable.SendAt(0, byte);
    Run(ReceiveFax, {{VideoHolds(1, stream[28080]), {Char('x')}},
                     {Shows(ProgramText("menu_selection")), {Char('d')}}});

    Bytes expected(38400, 0);
    std::copy(stream.begin(), stream.begin() + 28079, expected.begin() + 1);
    expected[0] = stream[28079];
    expected[1] = stream[28080];
    EXPECT_EQ(Picture(), expected);
}

}  // namespace
}  // namespace vpc
