/*
 * Fits a window rectangle to the displays at hand, and carries the remembered placement to and
 * from a small JSON file. A loaded rectangle is only range-checked, so PlaceWindow must still fit
 * it to today's displays. While the game runs, PlacementKeeper compares each polled placement with
 * the last one written and says when a save is due. It does no file work itself: the caller saves,
 * then calls Written.
 */
#include "engine/platform/WindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

// At least this much of the window's top strip must lie on a display to count as reachable.
constexpr int VISIBLE_STRIP = 48;
constexpr int SMALLEST = 64;
constexpr int LARGEST = 16384;

// Length shared by the ranges a0..a1 and b0..b1, 0 when they are apart.
int Overlap(int a0, int a1, int b0, int b1) { return std::max(0, std::min(a1, b1) - std::max(a0, b0)); }

}  // namespace

WindowRect PlaceWindow(WindowRect wanted, bool hasPosition, const std::vector<WindowRect>& usable) {
  // Clamping first also keeps the divisions below away from zero.
  wanted.Width = std::clamp(wanted.Width, SMALLEST, LARGEST);
  wanted.Height = std::clamp(wanted.Height, SMALLEST, LARGEST);
  if (usable.empty()) return wanted;
  // The display the window is (mostly) on, else the primary one.
  const WindowRect* on = &usable.front();
  bool reachable = false;
  if (hasPosition) {
    int best = 0;
    for (const WindowRect& d : usable) {
      const int strip = Overlap(wanted.X, wanted.X + wanted.Width, d.X, d.X + d.Width) *
                        Overlap(wanted.Y, wanted.Y + VISIBLE_STRIP, d.Y, d.Y + d.Height);
      // Strictly greater, so a tie keeps the earlier display and no overlap at all keeps the
      // primary.
      if (strip > best) {
        best = strip;
        on = &d;
      }
    }
    // Compares areas: an 800 wide window needs 48 * 96 = 4608 square pixels of its strip on one
    // display, so 96 across at full strip height or 192 at half.
    reachable = best >= VISIBLE_STRIP * std::min(wanted.Width, VISIBLE_STRIP * 2);
  }
  // Shrink to the display, keeping the shape.
  const double fit = std::min({1.0, static_cast<double>(on->Width) / wanted.Width,
                               static_cast<double>(on->Height) / wanted.Height});
  // One factor for both sides: 2000x1000 on a 1000x800 display gives 0.5, so 1000x500.
  if (fit < 1.0) {
    wanted.Width = std::max(SMALLEST, static_cast<int>(std::floor(wanted.Width * fit)));
    wanted.Height = std::max(SMALLEST, static_cast<int>(std::floor(wanted.Height * fit)));
  }
  if (!reachable) {
    wanted.X = on->X + (on->Width - wanted.Width) / 2;
    wanted.Y = on->Y + (on->Height - wanted.Height) / 2;
  } else {
    // Keep it whole on its display when it fits there.
    wanted.X = std::clamp(wanted.X, on->X, on->X + on->Width - wanted.Width);
    wanted.Y = std::clamp(wanted.Y, on->Y, on->Y + on->Height - wanted.Height);
  }
  return wanted;
}

std::optional<WindowPlacement> LoadWindowPlacement(const std::filesystem::path& file, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<WindowPlacement> {
    if (why) *why = file.string() + ": " + reason;
    return std::nullopt;
  };
  std::ifstream in(file);
  if (!in) return fail("not there");
  // With exceptions off, bad JSON comes back as a discarded value, tested next.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
  WindowPlacement p;
  auto integer = [&](const char* key, int& out) {
    const auto it = doc.find(key);
    if (it == doc.end() || !it->is_number_integer()) return false;
    const long long v = it->get<long long>();
    // Checked as a 64-bit value before narrowing to int. Negatives pass, since a display can lie
    // left of or above the primary.
    if (v < -LARGEST * 4 || v > LARGEST * 4) return false;
    out = static_cast<int>(v);
    return true;
  };
  if (!integer("x", p.Normal.X) || !integer("y", p.Normal.Y) || !integer("width", p.Normal.Width) ||
      !integer("height", p.Normal.Height))
    return fail("x, y, width and height must be whole numbers");
  if (p.Normal.Width < SMALLEST || p.Normal.Height < SMALLEST || p.Normal.Width > LARGEST || p.Normal.Height > LARGEST)
    return fail("the size is not between 64 and 16384");
  p.Fullscreen = doc.value("fullscreen", false);
  p.Maximized = doc.value("maximized", false);
  return p;
}

bool SaveWindowPlacement(const std::filesystem::path& file, const WindowPlacement& p, std::string* why) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    if (why) *why = "cannot make " + file.parent_path().string() + ": " + ec.message();
    return false;
  }
  nlohmann::ordered_json doc = {{"x", p.Normal.X},         {"y", p.Normal.Y},
                                {"width", p.Normal.Width}, {"height", p.Normal.Height},
                                {"fullscreen", p.Fullscreen}, {"maximized", p.Maximized}};
  // Beside the target, so the rename stays within one folder.
  const std::filesystem::path temp = file.string() + ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << doc.dump(2) << "\n";
    // Pushes buffered text out now, so a full disk shows in the stream's state before the old file
    // is replaced.
    out.flush();
    if (!out) {
      if (why) *why = "cannot write " + temp.string();
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    // The message is built before the clean-up reuses ec.
    if (why) *why = "cannot replace " + file.string() + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

PlacementKeeper::Verdict PlacementKeeper::Poll(const WindowPlacement& current, double now) {
  if (current == written_) {
    // Forgets an abandoned move, so returning to that spot later starts a new wait.
    pending_ = current;
    return Verdict::Nothing;
  }
  if (current != pending_) {
    pending_ = current;
    since_ = now;
    return Verdict::Wait;
  }
  // Moved at 10.0, due from 10.5. Write repeats on later polls until Written is called, so a
  // failed save can be retried.
  return now - since_ >= SETTLE_SECONDS ? Verdict::Write : Verdict::Wait;
}

}  // namespace engine
