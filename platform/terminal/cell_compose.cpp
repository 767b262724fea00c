#include "platform/terminal/cell_compose.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <vector>

namespace {

struct CellInfo {
  uint32_t bg = 0;
  uint32_t lineColor = 0;
  bool horizontal = false;
  bool vertical = false;
  // Line pixels on the cell's borders: where a line leaves it for a neighbour.
  bool hAtLeft = false, hAtRight = false, vAtTop = false, vAtBottom = false;
  // A vertical line through the cell's middle pixel row: a border that runs
  // through the cell, not one that only reaches into its top or bottom (the
  // edge of a window beneath, above a caption drawn over it).
  bool verticalThrough = false;
  // Pixel rows of the cell (bit k for its k-th row) where horizontal lines
  // are, and where they cross its left and right borders; the last row of a
  // vertical line in it. They tell two horizontal lines in one cell apart.
  uint16_t hRows = 0, hLeftRows = 0, hRightRows = 0;
  int verticalEnd = -1;
  bool blocksText = false;  // shows a line character with a vertical part
  bool text = false;        // a character is drawn at this cell's place
};

struct Anchor {
  int x, y;
  char32_t ch;
  uint32_t color;
  uint32_t bg;  // the character's own background
};

int ColorDistance(uint32_t a, uint32_t b) {
  int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// Counts colours of one cell's block; blocks are small (about 6 x 13).
class ColorTally {
 public:
  void Add(uint32_t color) {
    for (auto& e : entries_) {
      if (e.color == color) {
        ++e.count;
        return;
      }
    }
    entries_.push_back({color, 1});
  }
  uint32_t Majority() const {
    const Entry* best = nullptr;
    for (auto& e : entries_)
      if (best == nullptr || e.count > best->count) best = &e;
    return best ? best->color : 0;
  }
  // The colour that stands out most against `bg`.
  uint32_t FarthestFrom(uint32_t bg) const {
    uint32_t best = bg;
    int bestDistance = -1;
    for (auto& e : entries_) {
      int d = ColorDistance(e.color, bg);
      if (d > bestDistance) {
        best = e.color;
        bestDistance = d;
      }
    }
    return best;
  }
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    uint32_t color;
    int count;
  };
  std::vector<Entry> entries_;
};

}  // namespace

int CellMapping::PixelXAt(int cellColumn) const { return (CellX(cellColumn) + CellX(cellColumn + 1) - 1) / 2; }

int CellMapping::PixelYAt(int cellRow) const { return CellY(cellRow) + kCellPixelHeight / 2; }

char32_t LineCharacter(bool left, bool right, bool up, bool down) {
  bool h = left || right, v = up || down;
  if (h && !v) return U'─';
  if (v && !h) return U'│';
  if (!h && !v) return U' ';
  if (left && right && up && down) return U'┼';
  if (left && right) return up ? U'┴' : U'┬';
  if (up && down) return left ? U'┤' : U'├';
  if (down) return right ? U'┌' : U'┐';
  return right ? U'└' : U'┘';
}

void ComposePicture(const Picture& picture, int x, int y, const CellMapping& mapping, CellScreen& screen) {
  int w = picture.width(), h = picture.height();
  if (w <= 0 || h <= 0) return;
  int c0 = mapping.ColumnOf(x), c1 = mapping.ColumnOf(x + w - 1);
  int r0 = mapping.RowOf(y), r1 = mapping.RowOf(y + h - 1);
  int cols = c1 - c0 + 1, rows = r1 - r0 + 1;
  std::vector<CellInfo> cells(static_cast<size_t>(cols) * rows);
  auto info = [&](int c, int r) -> CellInfo& { return cells[static_cast<size_t>(r - r0) * cols + (c - c0)]; };
  std::vector<Anchor> anchors;

  ColorTally fill, lines;
  for (int r = r0; r <= r1; ++r) {
    int py0 = std::max(0, mapping.CellY(r) - y);
    int py1 = std::min(h, mapping.CellY(r + 1) - y);
    for (int c = c0; c <= c1; ++c) {
      int px0 = std::max(0, mapping.CellX(c) - x);
      int px1 = std::min(w, mapping.CellX(c + 1) - x);
      CellInfo& cell = info(c, r);
      fill.Clear();
      lines.Clear();
      for (int py = py0; py < py1; ++py) {
        for (int px = px0; px < px1; ++px) {
          PicturePixel p = picture.Pixel(px, py);
          fill.Add(p.color);
          if (p.lines) {
            lines.Add(p.color);
            bool ph = (p.lines & kPictureLineHorizontal) != 0, pv = (p.lines & kPictureLineVertical) != 0;
            cell.horizontal |= ph;
            cell.vertical |= pv;
            cell.hAtLeft |= ph && px == px0;
            cell.hAtRight |= ph && px == px1 - 1;
            cell.vAtTop |= pv && py == py0;
            cell.vAtBottom |= pv && py == py1 - 1;
            cell.verticalThrough |= pv && py == (py0 + py1) / 2;
            const uint16_t bit = static_cast<uint16_t>(1u << std::min(py - py0, 15));
            if (ph) {
              cell.hRows |= bit;
              if (px == px0) cell.hLeftRows |= bit;
              if (px == px1 - 1) cell.hRightRows |= bit;
            }
            if (pv) cell.verticalEnd = std::max(cell.verticalEnd, py - py0);
          }
          if (p.ch != 0) anchors.push_back({px, py, p.ch, p.textColor, 0});
        }
      }
      cell.bg = fill.Majority();
      cell.lineColor = lines.FarthestFrom(cell.bg);
    }
  }

  // A character's background is the colour most of its own 6 x 13 box has
  // (the cell may straddle two characters' boxes, and a line the text was
  // drawn over may run through it).
  ColorTally box;
  for (Anchor& a : anchors) {
    box.Clear();
    for (int py = a.y; py < std::min(a.y + kCellPixelHeight, h); ++py)
      for (int px = a.x; px < std::min(a.x + kCellPixelWidth, w); ++px) box.Add(picture.Pixel(px, py).color);
    a.bg = box.Majority();
  }

  // A character belongs to the cell holding the middle of its box.
  auto rowOf = [&](const Anchor& a) { return mapping.RowOf(y + a.y + kCellPixelHeight / 2); };
  auto naturalColumn = [&](const Anchor& a) { return mapping.ColumnOf(x + a.x + kCellPixelWidth / 2); };
  for (const Anchor& a : anchors) {
    int c = naturalColumn(a), r = rowOf(a);
    if (c >= c0 && c <= c1 && r >= r0 && r <= r1) info(c, r).text = true;
  }

  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      CellInfo& cell = info(c, r);
      Cell out{U' ', cell.bg, cell.bg, 0};
      if (cell.horizontal || cell.vertical) {
        // A line joins a neighbour when it reaches the border between them;
        // a corner pixel carries only the mark drawn last, so a cell's own
        // direction does not decide it.
        // A line runs on beneath text written over it (a caption on a frame).
        bool left = c > c0 && ((info(c - 1, r).hAtRight && (cell.hAtLeft || cell.vertical)) ||
                               (info(c - 1, r).text && cell.horizontal));
        bool right = c < c1 && ((info(c + 1, r).hAtLeft && (cell.hAtRight || cell.vertical)) ||
                                (info(c + 1, r).text && cell.horizontal));
        bool up = r > r0 && info(c, r - 1).vAtBottom && (cell.vAtTop || cell.horizontal);
        bool down = r < r1 && info(c, r + 1).vAtTop && (cell.vAtBottom || cell.horizontal);
        if (up && !down) {
          // Two horizontal lines in one cell row (a field's bottom edge on
          // the bottom line of the group around it): the vertical ends on
          // the first of them at or below its end, and joins only that one,
          // so both frames keep their corners.
          const uint16_t fromLeft = c > c0 ? info(c - 1, r).hRightRows : 0;
          const uint16_t fromRight = c < c1 ? info(c + 1, r).hLeftRows : 0;
          const uint16_t rows = cell.hRows | fromLeft | fromRight;
          if (std::popcount(rows) >= 2) {
            uint16_t own = 0;
            for (int k = std::max(cell.verticalEnd, 0); k < 16 && own == 0; ++k)
              if (rows & (1u << k)) own = static_cast<uint16_t>(1u << k);
            if (own != 0) {
              left = (fromLeft & own) != 0;
              right = (fromRight & own) != 0;
            }
          }
        }
        if (!left && !right && !up && !down) {
          // A line that stays inside one cell.
          left = right = cell.horizontal;
          up = down = cell.vertical && !cell.horizontal;
        }
        out.ch = LineCharacter(left, right, up, down);
        out.fg = cell.lineColor;
        cell.blocksText = up || down;
      }
      screen.Set(c, r, out);
    }
  }

  // Text: runs of characters 6 pixels apart on one pixel row, by cell row.
  std::sort(anchors.begin(), anchors.end(), [&](const Anchor& a, const Anchor& b) {
    int ra = rowOf(a), rb = rowOf(b);
    return ra != rb ? ra < rb : a.x != b.x ? a.x < b.x : a.y < b.y;
  });
  size_t i = 0;
  int previousRow = INT_MIN, previousEndColumn = 0, previousEndX = 0;
  while (i < anchors.size()) {
    size_t end = i + 1;
    while (end < anchors.size() && anchors[end].y == anchors[end - 1].y &&
           anchors[end].x == anchors[end - 1].x + kCellPixelWidth && rowOf(anchors[end]) == rowOf(anchors[i]))
      ++end;
    int row = rowOf(anchors[i]);
    int start = naturalColumn(anchors[i]);
    if (row == previousRow) {
      // Squeezing must not join two texts, nor close the blank between them.
      int gap = anchors[i].x - previousEndX >= kCellPixelWidth ? 1 : 0;
      start = std::max(start, previousEndColumn + 1 + gap);
    }
    // The next run on this row starts where this one must stop.
    int limit = c1 + 1;
    if (end < anchors.size() && rowOf(anchors[end]) == row) limit = std::min(limit, naturalColumn(anchors[end]));
    // Whether the run's k-th character can stand in `column`: grown text
    // may cover blanks and horizontal rules, not borders.
    // A character whose box only reaches into a cell with a border in it
    // (drawn a few pixels to the right of a cell's start) does not own it.
    auto stands = [&](size_t k, int column) {
      bool own = column == naturalColumn(anchors[k]) &&
                 (column == mapping.ColumnOf(x + anchors[k].x) || !info(column, row).verticalThrough);
      return column <= c1 && (own || (column < limit && !info(column, row).blocksText));
    };
    auto placeable = [&](int from) {
      size_t k = i;
      while (k < end && stands(k, from + static_cast<int>(k - i))) ++k;
      return k - i;
    };
    // A run begins in the cell where its first character's box begins when
    // that cell is free: a label drawn a few pixels into a cell keeps that
    // cell, so controls with one left edge line up (a check box's mark at
    // its own left edge, whether its label is long or short).
    int first = mapping.ColumnOf(x + anchors[i].x);
    if (first == start - 1 && first >= c0 && row >= r0 && row <= r1 &&
        (row != previousRow || first > previousEndColumn + 1) && !info(first, row).text &&
        !info(first, row).horizontal && !info(first, row).vertical && placeable(first) >= placeable(start))
      start = first;
    int placedEnd = start - 1;
    bool cut = false;
    for (size_t k = i; k < end; ++k) {
      int column = start + static_cast<int>(k - i);
      if (row < r0 || row > r1 || column < c0) continue;
      cut = !stands(k, column);
      if (cut) break;
      screen.Set(column, row, Cell{anchors[k].ch, anchors[k].color, anchors[k].bg, 0});
      placedEnd = column;
    }
    // A text cut short shows that it is.
    if (cut && placedEnd >= start) screen.at(placedEnd, row).ch = U'\u2026';
    previousRow = row;
    previousEndColumn = placedEnd;
    previousEndX = anchors[end - 1].x + kCellPixelWidth;
    i = end;
  }
}
