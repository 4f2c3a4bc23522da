// Where the 640x480 picture goes in a terminal whose cells are so many pixels: from the top-left
// corner, as large as fits in its 4:3 shape, and at a whole multiple of its own size where it
// fits that large, so that every pixel shows as a square of the same size.
#pragma once

namespace vpc {

struct PictureFit {
    int width, height;  // pixels on the screen, 4:3
    int columns, rows;  // the cells they reach into, counting a part of a cell as a cell
};

PictureFit FitPicture(int columns, int rows, int cellWidth, int cellHeight);

}  // namespace vpc
