// The graphics views' output, decoded as a terminal would: sixel images in their 4:3 shape at the
// terminal's cell size, kitty PNG bands that rebuild the picture and follow its changes.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/pc/screens.h"
#include "platform/vpc/terminal/picture/chafa_picture_view.h"
#include "platform/vpc/terminal/picture/kitty_picture_view.h"

namespace vpc {
namespace {

// White from pixel column `edge` on, black before it; a white line across at row `line`.
std::vector<uint8_t> EdgePicture(int edge, int line) {
    std::vector<uint8_t> picture(PictureBytes, 0x00);
    for (int y = 0; y < PictureHeight; ++y) {
        for (int x = 0; x < PictureWidth; ++x) {
            // The leftmost pixel of a byte is its highest bit: x = 10 falls in byte 1 as 0x80 >>
            // 2, which is 0x20.
            if (x >= edge || y == line) picture[y * PictureBytesPerRow + x / 8] |= 0x80 >> (x % 8);
        }
    }
    return picture;
}

// Character 0 marks a cell without text, where the picture shows; a space would count as text.
std::vector<TextCell> BlankText() { return std::vector<TextCell>(TextColumns * TextRows, TextCell{0, 0x07}); }

// A sixel image as pixels: true where the colour is bright. Width and height as drawn.
struct SixelImage {
    int width = 0, height = 0;
    std::vector<std::vector<bool>> rows;
    bool At(int x, int y) const { return y < static_cast<int>(rows.size()) && x < static_cast<int>(rows[y].size()) && rows[y][x]; }
};

// Walks the image data once, keeping the current colour, column and band. A band is six pixel rows
// high; $ goes back to its left edge so that another colour can be painted on the same rows, and -
// moves on to the next band. Output without a complete image gives width and height 0, which the
// size checks then catch.
SixelImage DecodeSixels(const std::string& output) {
    SixelImage image;
    size_t start = output.find("\x1bP");
    size_t data = output.find('q', start);
    size_t end = output.find("\x1b\\", data);
    // A search that starts at npos finds nothing either, so a miss in any of the three searches
    // ends up here.
    if (start == std::string::npos || data == std::string::npos || end == std::string::npos) return image;
    std::map<int, bool> bright;
    int colour = 0, x = 0, band = 0;
    auto put = [&](int bits, int count) {
        for (int k = 0; k < count; ++k, ++x) {
            for (int bit = 0; bit < 6; ++bit) {
                // An unset bit leaves the pixel alone, because an earlier colour of the same band
                // may have painted it.
                if (!((bits >> bit) & 1)) continue;
                int y = band * 6 + bit;
                if (static_cast<int>(image.rows.size()) <= y) image.rows.resize(y + 1);
                if (static_cast<int>(image.rows[y].size()) <= x) image.rows[y].resize(x + 1, false);
                image.rows[y][x] = bright[colour];
                // Height counts only rows that carry paint, while the width also counts empty
                // columns. In a 480-row image the last paint is in band 79, bit 5: y = 479, so the
                // height is 480.
                image.height = std::max(image.height, y + 1);
            }
            image.width = std::max(image.width, x + 1);
        }
    };
    auto number = [&](size_t* i) {
        int value = 0;
        while (*i < end && std::isdigit(static_cast<unsigned char>(output[*i]))) value = value * 10 + (output[(*i)++] - '0');
        return value;
    };
    // The loop header has no step: each branch has to move i past what it reads.
    for (size_t i = data + 1; i < end;) {
        char c = output[i];
        if (c == '"') {  // raster attributes: pan; pad; width; height
            ++i;
            // The announced size is read over and dropped, so the tests measure what is really
            // painted.
            for (int k = 0; k < 4 && i < end; ++k) { number(&i); if (output[i] == ';') ++i; }
        } else if (c == '#') {
            ++i;
            colour = number(&i);
            // #3 alone selects a colour, while #3;2;100;100;100 also defines it.
            if (output[i] == ';') {  // a definition: ;2;r;g;b in percent
                int values[4] = {};
                for (int k = 0; k < 4 && output[i] == ';'; ++k) { ++i; values[k] = number(&i); }
                // values[0] is the colour space and the others are percentages. White adds up to
                // 300 and black to 0, so 150 is the middle.
                bright[colour] = values[1] + values[2] + values[3] > 150;
            }
        } else if (c == '!') {
            ++i;
            int count = number(&i);
            // The count comes before the column pattern: !12~ paints 12 columns with 126 - 63 =
            // 63, all six bits set.
            put(output[i++] - 63, count);
        } else if (c == '$') { x = 0; ++i; }
        else if (c == '-') { x = 0; ++band; ++i; }
        else if (c >= 63 && c <= 126) { put(c - 63, 1); ++i; }
        else ++i;
    }
    return image;
}

TEST(SixelOutputTest, ThePictureKeepsItsShapeAtTheTerminalsCellSize) {
    struct Case {
        // The last row stays free, so 80x24 cells of 10x20 leave 23 * 20 = 460 pixels of height.
        // 456 is the largest multiple of the six-pixel band within that, and 456 * 4 / 3 gives the
        // width 608. With 40 columns the width is the limit: 400 * 3 / 4 = 300.
        int columns, rows, cellWidth, cellHeight;
        int width, height;  // what is drawn
    } cases[] = {
        {80, 25, 10, 20, 640, 480},   // the picture's own pixels
        {80, 24, 10, 20, 608, 456},   // one row less: a little smaller, not wider
        {80, 25, 9, 18, 576, 432},
        {80, 25, 8, 16, 512, 384},
        {200, 60, 10, 20, 1280, 960}, // twice, each pixel a 2x2 square
        {40, 25, 10, 20, 400, 300},
    };
    std::vector<uint8_t> picture = EdgePicture(320, 240);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " cells of " +
                     std::to_string(c.cellWidth) + "x" + std::to_string(c.cellHeight));
        ChafaPictureView view(-1, {PictureMode::Sixel, c.cellWidth, c.cellHeight});
        std::string output = view.Render(picture.data(), nullptr, c.columns, c.rows);
        EXPECT_EQ(output.compare(0, 7, "\x1b[2J\x1b[H"), 0);
        SixelImage image = DecodeSixels(output);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_LE(image.height, (c.rows - 1) * c.cellHeight) << "reaches the last row";
        // The edge in the middle stays in the middle, the line across in the middle height.
        int middleX = c.width / 2, middleY = c.height / 2;
        // Two pixels to either side of the edge leave room for blending by the scaling, and a
        // quarter of the height stays clear of the line across.
        EXPECT_FALSE(image.At(middleX - 2, middleY / 2));
        EXPECT_TRUE(image.At(middleX + 2, middleY / 2));
        EXPECT_TRUE(image.At(middleX / 2, middleY));
        // At twice the size the line covers rows 480 and 481, so three rows below the middle must
        // be dark again.
        EXPECT_FALSE(image.At(middleX / 2, middleY + 3));
    }
}

TEST(SixelOutputTest, AnyChangeIsAWholeImageAndOnlyTheFirstClearsTheScreen) {
    ChafaPictureView view(-1, {PictureMode::Sixel, 10, 20});
    std::vector<uint8_t> picture = EdgePicture(320, 240);
    std::vector<TextCell> text = BlankText();
    EXPECT_EQ(view.Pending(picture.data(), text.data(), 80, 25), PictureChange::Whole);
    view.Render(picture.data(), text.data(), 80, 25);
    EXPECT_EQ(view.Pending(picture.data(), text.data(), 80, 25), PictureChange::None);
    picture[PictureBytes - 1] ^= 0x01;
    EXPECT_EQ(view.Pending(picture.data(), text.data(), 80, 25), PictureChange::Whole);
    std::string again = view.Render(picture.data(), text.data(), 80, 25);
    EXPECT_EQ(again.find("\x1b[2J"), std::string::npos);
    // A single changed pixel still sends the full width of 640, because a sixel picture is
    // replaced as one image.
    EXPECT_EQ(DecodeSixels(again).width, 640);
}

// The kitty images in an output, in order: their keys and their decoded pixels.
struct KittyImage {
    std::map<std::string, std::string> keys;
    int width = 0, height = 0;
    std::vector<uint8_t> grey;  // one byte a pixel
};

std::vector<uint8_t> FromBase64(const std::string& text) {
    static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes;
    uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        // Each digit adds six bits, and a byte is taken as soon as eight are there. For "TW", 19
        // and 22 make the 12 bits 010011010110; shifting out the 4 left over gives 01001101, the
        // letter M. The cast drops bits already handed out.
        group = group << 6 | static_cast<uint32_t>(kDigits.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>(group >> bits));
        }
    }
    return bytes;
}

// Joins the chunks of each image before decoding it. The chunk with an a key starts an image and
// supplies its keys, later chunks only add to the payload, and m=0 ends it. The PNG can be decoded
// only then, since a chunk may stop anywhere inside it.
std::vector<KittyImage> KittyImages(const std::string& output) {
    std::vector<KittyImage> images;
    std::string payload;
    std::map<std::string, std::string> keys;
    for (size_t at = output.find("\x1b_G"); at != std::string::npos; at = output.find("\x1b_G", at + 1)) {
        size_t end = output.find("\x1b\\", at);
        std::string command = output.substr(at + 3, end - at - 3);
        size_t semicolon = command.find(';');
        std::string control = command.substr(0, semicolon);
        std::map<std::string, std::string> these;
        for (size_t start = 0; start < control.size();) {
            size_t comma = control.find(',', start);
            if (comma == std::string::npos) comma = control.size();
            std::string pair = control.substr(start, comma - start);
            these[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
            start = comma + 1;
        }
        // Deletions carry no pixels and must not replace the keys of an image.
        if (these.count("a") && these["a"] == "d") continue;
        if (these.count("a")) keys = these;
        if (semicolon != std::string::npos) payload += command.substr(semicolon + 1);
        // Only an explicit m=0 closes an image: a missing key reads as an empty string here, and
        // the payload is then held as unfinished.
        if (these["m"] == "0") {
            KittyImage image;
            image.keys = keys;
            std::vector<uint8_t> png = FromBase64(payload);
            png_image decoded;
            // libpng wants the structure zeroed and its version set before the first call.
            std::memset(&decoded, 0, sizeof decoded);
            decoded.version = PNG_IMAGE_VERSION;
            // An unreadable PNG still yields an entry, with width 0, so it fails the size checks
            // instead of vanishing from the count.
            if (png_image_begin_read_from_memory(&decoded, png.data(), png.size())) {
                // Set after the header is read, since that call fills in the format of the file;
                // libpng then converts to one grey byte a pixel.
                decoded.format = PNG_FORMAT_GRAY;
                image.width = static_cast<int>(decoded.width);
                image.height = static_cast<int>(decoded.height);
                image.grey.resize(PNG_IMAGE_SIZE(decoded));
                png_image_finish_read(&decoded, nullptr, image.grey.data(), 0, nullptr);
            }
            images.push_back(image);
            payload.clear();
        }
    }
    return images;
}

// The picture the bands make, stacked in the order of their ids.
std::vector<uint8_t> Stacked(const std::map<int, KittyImage>& bands) {
    std::vector<uint8_t> picture;
    for (const auto& band : bands) {
        for (int y = 0; y < band.second.height; ++y) {
            for (int byte = 0; byte < PictureBytesPerRow; ++byte) {
                uint8_t value = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    // Needs bands that are PictureWidth wide, as the index runs over 8 pixels for
                    // each picture byte. Grey of 128 and up becomes a set bit, so the result can
                    // be compared with the picture byte for byte.
                    if (band.second.grey[y * band.second.width + byte * 8 + bit] >= 128) value |= 0x80 >> bit;
                }
                picture.push_back(value);
            }
        }
    }
    return picture;
}

// An image takes the place of an earlier one with the same id, as on the terminal, so bands
// gathered over several draws show the latest state. An image without an id throws.
void Take(const std::vector<KittyImage>& images, std::map<int, KittyImage>* bands) {
    for (const KittyImage& image : images) (*bands)[std::stoi(image.keys.at("i"))] = image;
}

TEST(KittyOutputTest, PngBandsOfOneCellRowRebuildThePicture) {
    for (int rows : {25, 24, 40}) {
        SCOPED_TRACE(rows);
        KittyPictureView view(-1, {PictureMode::Kitty, 10, 20});
        // Pixel 123 lies inside a byte and row 321 is the second row of band 17, so neither sits
        // on a boundary that could hide a shift.
        std::vector<uint8_t> picture = EdgePicture(123, 321);
        std::string output = view.Render(picture.data(), nullptr, 80, rows);
        std::vector<KittyImage> images = KittyImages(output);
        // 480 / 20 makes 24 bands, and 24 rows are enough for them: unlike with sixel, no row is
        // kept free.
        int bands = rows >= 24 ? 24 : rows;  // 640x480 in cells of 10x20
        ASSERT_EQ(static_cast<int>(images.size()), bands);
        for (const KittyImage& image : images) {
            // PNG, quiet (no answers that would come back as keys), under the text, one cell row.
            EXPECT_EQ(image.keys.at("f"), "100");
            EXPECT_EQ(image.keys.at("q"), "2");
            EXPECT_EQ(image.keys.at("z"), "-1");
            EXPECT_EQ(image.keys.at("C"), "1");
            // 640 pixels in cells 10 wide take 64 columns.
            EXPECT_EQ(image.keys.at("c"), "64");
            EXPECT_EQ(image.keys.at("r"), "1");
            EXPECT_EQ(image.width, PictureWidth);
        }
        std::map<int, KittyImage> shown;
        Take(images, &shown);
        EXPECT_EQ(Stacked(shown), picture);
        // Each band is placed at the start of its own row.
        for (int band = 1; band <= bands; ++band) {
            // The old image of the same id is deleted right before the new one is placed. The
            // comma after the id keeps band 1 from matching bands 10 to 19.
            EXPECT_NE(output.find("\x1b[" + std::to_string(band) + ";1H\x1b_Ga=d,d=I,i=" +
                                  std::to_string(band) + ","),
                      std::string::npos);
        }
    }
}

TEST(KittyOutputTest, AChangeSendsOnlyTheBandsItTouches) {
    KittyPictureView view(-1, {PictureMode::Kitty, 10, 20});
    std::vector<uint8_t> picture = EdgePicture(200, 10);
    std::vector<TextCell> text = BlankText();
    std::map<int, KittyImage> shown;
    EXPECT_EQ(view.Pending(picture.data(), text.data(), 80, 25), PictureChange::Whole);
    std::string first = view.Render(picture.data(), text.data(), 80, 25);
    Take(KittyImages(first), &shown);
    EXPECT_EQ(view.Pending(picture.data(), text.data(), 80, 25), PictureChange::None);
    EXPECT_EQ(view.Render(picture.data(), text.data(), 80, 25), "");

    // Rows 100 and 101 arrive: band 6 (rows 100 to 119) alone.
    for (int k = 0; k < 2 * PictureBytesPerRow; ++k) picture[100 * PictureBytesPerRow + k] = 0x5A;
    EXPECT_EQ(view.Pending(picture.data(), text.data(), 80, 25), PictureChange::Part);
    std::string change = view.Render(picture.data(), text.data(), 80, 25);
    std::vector<KittyImage> sent = KittyImages(change);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].keys.at("i"), "6");
    // Deleting all images would take the other 23 bands off the screen too.
    EXPECT_EQ(change.find("d=A"), std::string::npos);
    Take(sent, &shown);
    EXPECT_EQ(Stacked(shown), picture);
    // A compressed band of a reception is small beside its 51200 bytes of RGBA.
    EXPECT_LT(change.size(), 2000U);

    // A scroll of a picture that differs row by row changes every band: a whole picture, to be
    // spaced out by the caller.
    for (int y = 0; y < PictureHeight; ++y) {
        // 37 is odd, so the values repeat only after 256 rows and no row equals the next; every
        // band then differs after the scroll.
        std::memset(picture.data() + y * PictureBytesPerRow, y * 37 % 256, PictureBytesPerRow);
    }
    Take(KittyImages(view.Render(picture.data(), text.data(), 80, 25)), &shown);
    std::memmove(picture.data(), picture.data() + PictureBytesPerRow, PictureBytes - PictureBytesPerRow);
    EXPECT_EQ(view.Pending(picture.data(), text.data(), 80, 25), PictureChange::Whole);
    Take(KittyImages(view.Render(picture.data(), text.data(), 80, 25)), &shown);
    EXPECT_EQ(Stacked(shown), picture);
}

TEST(KittyOutputTest, TextThatGoesAwayIsBlankedOverThePicture) {
    KittyPictureView view(-1, {PictureMode::Kitty, 10, 20});
    std::vector<uint8_t> picture = EdgePicture(320, 240);
    std::vector<TextCell> text = BlankText();
    text[0] = TextCell{'O', 0x07};
    text[1] = TextCell{'K', 0x07};
    std::string with = view.Render(picture.data(), text.data(), 80, 25);
    EXPECT_NE(with.find("OK"), std::string::npos);
    text[0] = text[1] = TextCell{0, 0x07};
    EXPECT_EQ(view.Pending(picture.data(), text.data(), 80, 25), PictureChange::Part);
    std::string without = view.Render(picture.data(), text.data(), 80, 25);
    // The picture lies under the text, so blanks written in its place uncover it and no band has
    // to be sent again.
    EXPECT_TRUE(KittyImages(without).empty());
    EXPECT_NE(without.find("\x1b[1;1H"), std::string::npos);
    EXPECT_NE(without.find("  "), std::string::npos);
}

}  // namespace
}  // namespace vpc
