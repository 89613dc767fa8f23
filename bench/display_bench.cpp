// The cost of showing a 24-megapixel picture: Render at one to one and
// fitted into a viewport, the result redraw in both modes, and one step of
// a drag, each next to a memcpy of the bytes its destination receives.
#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QWindow>
#include <cstring>
#include <vector>

#include "bench/ratio_main.h"
#include "image/cimage.h"
#include "platform/fit.h"
#include "window/frm_test.h"

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;

// Every byte, padding included, is set to the low 8 bits of i * 31, so i = 9 gives 279 & 255 = 23.
// This gives non-uniform content.
std::unique_ptr<Cimage> Photo() {
  auto image = std::make_unique<Cimage>();
  image->CreateNewImage(kWidth, kHeight);
  for (int64_t i = 0; i < int64_t{kHeight} * image->Stride(); ++i) image->Pointer()[i] = static_cast<uint8_t>(i * 31);
  return image;
}

// The baseline copies exactly the number of bytes the compared operation's destination receives.
void Memcpy(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

struct Surface {
  // The bitmap stays selected into the context while the Surface lives. The destructor deselects
  // it before the members are destroyed.
  Surface(int32_t w, int32_t h) : bitmap(platform::Bitmap::Create(w, h)) { dc.Select(bitmap.get()); }
  ~Surface() { dc.Select(nullptr); }
  std::unique_ptr<platform::Bitmap> bitmap;
  platform::DrawingContext dc;
};

void RenderOneToOne(benchmark::State& state) {
  const auto image = Photo();
  Surface s(kWidth, kHeight);
  for (auto _ : state) image->Render(&s.dc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight);
  // Counts the whole source, stride included, which is also the size of the one-to-one
  // destination.
  state.SetBytesProcessed(state.iterations() * int64_t{kHeight} * image->Stride());
}

void RenderFitted(benchmark::State& state) {
  const auto image = Photo();
  Surface s(600, 600);
  int32_t x, y, w, h;
  // FitToBox writes the fitted rectangle inside the 600 x 600 surface into x, y, w and h. The
  // bytes counted below are those of that rectangle.
  platform::FitToBox(kWidth, kHeight, 600, 600, x, y, w, h);
  for (auto _ : state) image->Render(&s.dc, x, y, w, h, 0, 0, kWidth, kHeight);
  state.SetBytesProcessed(state.iterations() * int64_t{w} * h * 3);
}

class Window : public FrmTest {
 public:
  Window() {
    Load();
    // The window takes ownership of a fresh 24-megapixel photo.
    TakePicture(Photo());
    show();
    // Waits until the window is exposed, so redraws reach a shown window. If it is not, this only
    // warns and the benchmark continues.
    if (!QTest::qWaitForWindowExposed(this)) qWarning("the window was not shown");
    // Looks up the checkbox by object name. Display uses it to switch between one-to-one and
    // fitted display.
    preview = findChild<QCheckBox*>(QStringLiteral("ChkPreview"));
  }
  void Redraw() { DrawResult(); }
  void Display(bool fitted) {
    // Setting the opposite state first makes the second setChecked a real change. QCheckBox emits
    // toggled only on a change, so the mode is applied even when the box already holds the wanted
    // state.
    preview->setChecked(!fitted);
    preview->setChecked(fitted);
  }
  QCheckBox* preview;
};

void DrawResultAtActualSize(benchmark::State& state) {
  Window window;
  window.Display(false);
  for (auto _ : state) window.Redraw();
  state.SetBytesProcessed(state.iterations() * int64_t{kHeight} * platform::RowBytes(kWidth));
}

void DrawResultFitted(benchmark::State& state) {
  Window window;
  window.Display(true);
  for (auto _ : state) window.Redraw();
  // 600 * 400 * 3 bytes for the fitted destination, the same count as the "memcpy/fitted picture"
  // baseline.
  state.SetBytesProcessed(state.iterations() * 600 * 400 * 3);
}

// One mouse move of a drag, through the window: both pictures move and both
// viewports are painted.
void PanStep(benchmark::State& state) {
  Window window;
  window.Display(false);
  QWindow* screen = window.windowHandle();
  // The press starts the drag. It stays held for every move in the loop and is released after the
  // loop.
  QTest::mousePress(screen, Qt::LeftButton, {}, QPoint(308, 308));
  int step = 0;
  for (auto _ : state) {
    // The offsets cycle through 0 to 199 and 0 to 149, so the pointer position changes on every
    // step. The first step lands on the press point itself.
    QTest::mouseMove(screen, QPoint(308 - (step % 200), 308 - (step % 150)));
    ++step;
  }
  QTest::mouseRelease(screen, Qt::LeftButton, {}, QPoint(308, 308));
  // Two 600 x 600 viewports of 3 bytes per pixel are painted each step.
  state.SetBytesProcessed(state.iterations() * 2 * 600 * 600 * 3);
}

}  // namespace

int main(int argc, char** argv) {
  // Uses the offscreen platform unless one is already set, so the window benchmarks need no
  // display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const size_t whole = size_t{kHeight} * static_cast<size_t>(platform::RowBytes(kWidth));
  benchmark::RegisterBenchmark("memcpy/whole picture", [whole](benchmark::State& s) { Memcpy(s, whole); })
      ->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("memcpy/fitted picture", [](benchmark::State& s) { Memcpy(s, 600 * 400 * 3); })
      ->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("memcpy/two viewports", [](benchmark::State& s) { Memcpy(s, 2 * 600 * 600 * 3); })
      ->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Render/one to one", RenderOneToOne)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Render/fitted", RenderFitted)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("DrawResult/actual size", DrawResultAtActualSize)
      ->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("DrawResult/fitted", DrawResultFitted)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("pan step", PanStep)->UseRealTime()->Unit(benchmark::kMillisecond);
  // Each subject is paired with the memcpy that moves its destination's byte count.
  return bench::RunWithRatios(argc, argv,
                              {{"Render/one to one/real_time", "memcpy/whole picture/real_time"},
                               {"Render/fitted/real_time", "memcpy/fitted picture/real_time"},
                               {"DrawResult/actual size/real_time", "memcpy/whole picture/real_time"},
                               {"DrawResult/fitted/real_time", "memcpy/fitted picture/real_time"},
                               {"pan step/real_time", "memcpy/two viewports/real_time"}});
}
