// A tty's marked input taken apart, the stream cut at every point between two reads.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vpc/devices/tty/marked_input.h"

namespace vpc {
namespace {

struct Character {
    uint8_t byte;
    LineCondition condition;
    bool operator==(const Character& other) const {
        return byte == other.byte && condition == other.condition;
    }
};

std::vector<Character> TakeAll(ReceiveQueue& queue) {
    std::vector<Character> taken;
    uint8_t byte;
    while (queue.Take(byte)) taken.push_back({byte, queue.TakenCondition()});
    return taken;
}

TEST(MarkedInput, DataFfBreaksAndSpoiledCharactersComeApartWhereverAReadEnds) {
    const std::string stream("a\xff\xff" "b\xff\x00\x00" "c\xff\x00X\xff\x00\xff" "d", 15);
    constexpr auto kNone = LineCondition::None;
    for (LineCondition spoiled : {LineCondition::Parity, LineCondition::Framing}) {
        const std::vector<Character> expected = {
            {'a', kNone}, {0xFF, kNone}, {'b', kNone}, {0x00, LineCondition::Break},
            {'c', kNone}, {'X', spoiled}, {0xFF, spoiled}, {'d', kNone}};
        for (size_t cut = 0; cut <= stream.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "cut at " << cut);
            MarkedInput input;
            ReceiveQueue queue;
            auto bytes = reinterpret_cast<const uint8_t*>(stream.data());
            input.Take(bytes, cut, spoiled, queue);
            input.Take(bytes + cut, stream.size() - cut, spoiled, queue);
            EXPECT_EQ(TakeAll(queue), expected);
        }
    }
}

TEST(MarkedInput, APartMarkFromAnOldDescriptorIsForgotten) {
    MarkedInput input;
    ReceiveQueue queue;
    const uint8_t before[] = {'a', 0xFF}, after[] = {0x00, 'b'};
    input.Take(before, sizeof before, LineCondition::Parity, queue);
    input.Reset();
    input.Take(after, sizeof after, LineCondition::Parity, queue);
    EXPECT_EQ(TakeAll(queue), (std::vector<Character>{{'a', LineCondition::None},
                                                      {0x00, LineCondition::None},
                                                      {'b', LineCondition::None}}));
}

}  // namespace
}  // namespace vpc
