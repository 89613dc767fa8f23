// Opening and saving a 24-megapixel photo: the open against TurboJPEG's own
// decode of the same file, the whole open (decode, copy, mask, whitening,
// display) in the window, and the PNG save against Qt's own PNG writer at
// its defaults. The photo is the test set's camera picture, upscaled to
// 6000 x 4000 and stored as a quality 90, 4:2:0 JPEG.
#include <turbojpeg.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "bench/ratio_main.h"
#include "image/cimage.h"
#include "window/frm_test.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// main sets both before any benchmark runs. g_folder is the temporary directory that holds the
// photo and the saved PNGs.
QString g_photo;  // the 6000 x 4000 JPEG
QString g_folder;

QString MakePhoto(const QString& folder) {
  // QUILLANE_TEST_DATA is a string literal joined to the relative path at compile time.
  QImage source(QStringLiteral(QUILLANE_TEST_DATA "/large/lomiri-wallpapers-16.04_seeding_by_Clements_Engelhardt.jpg"));
  const QImage big = source.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB888);
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, big.constBits(), kWidth, static_cast<int>(big.bytesPerLine()), kHeight, TJPF_RGB, &jpeg, &size,
              TJSAMP_420, 90, 0);
  const QString path = folder + QStringLiteral("/photo.jpg");
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(reinterpret_cast<const char*>(jpeg), static_cast<qint64>(size));
  tjFree(jpeg);
  tjDestroy(tj);
  return path;
}

void TurboJpegDecode(benchmark::State& state) {
  // Decodes to BGR with the tool's row size, so the baseline produces the same layout the tool's
  // pictures use.
  std::vector<unsigned char> out(static_cast<size_t>(kHeight) * platform::RowBytes(kWidth));
  tjhandle tj = tjInitDecompress();
  for (auto _ : state) {
    // The file is read inside the loop, so the baseline includes reading the file, as
    // LoadPictureFromFile does.
    QFile file(g_photo);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    tjDecompress2(tj, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()),
                  out.data(), kWidth, static_cast<int>(platform::RowBytes(kWidth)), kHeight, TJPF_BGR, 0);
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(tj);
}

void LoadPictureFromFile(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh Cimage in each iteration puts allocation and first touch inside the timing.
    Cimage image;
    if (!image.LoadPictureFromFile(g_photo)) state.SkipWithError("not read");
    benchmark::DoNotOptimize(image.Pointer());
  }
}

// Makes OpenFile callable from the benchmark.
class Window : public FrmTest {
 public:
  using FrmTest::OpenFile;
};

void WholeOpen(benchmark::State& state) {
  Window window;
  window.Load();
  window.show();
  // Each iteration opens the same file again in the shown window.
  for (auto _ : state) window.OpenFile(g_photo);
}

// The static picture is loaded on first use and shared by both save benchmarks, so loading is
// never timed.
Cimage& Photo() {
  static Cimage image;
  if (!image.handle()) image.LoadPictureFromFile(g_photo);
  return image;
}

void SavePictureToFile(benchmark::State& state) {
  const QString path = g_folder + QStringLiteral("/ours.png");
  for (auto _ : state) Photo().SavePictureToFile(path);
  // Records the size of the last written file, so the two writers' outputs can be compared.
  state.counters["bytes"] = static_cast<double>(QFile(path).size());
}

void QtPngWriter(benchmark::State& state) {
  const Cimage& photo = Photo();
  // Wraps the picture's bytes without copying them. Saving uses Qt's PNG writer at its default
  // settings.
  const QImage view(photo.Pointer(), photo.Width(), photo.Height(), photo.Stride(), QImage::Format_BGR888);
  const QString path = g_folder + QStringLiteral("/qt.png");
  for (auto _ : state) view.save(path, "PNG");
  state.counters["bytes"] = static_cast<double>(QFile(path).size());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // QTemporaryDir removes the folder and its files when main returns, after all benchmarks have
  // run.
  QTemporaryDir folder;
  g_folder = folder.path();
  g_photo = MakePhoto(g_folder);
  using Benchmark = void (*)(benchmark::State&);
  const std::pair<const char*, Benchmark> benchmarks[] = {{"TurboJPEG decode", TurboJpegDecode},
                                                          {"LoadPictureFromFile", LoadPictureFromFile},
                                                          {"whole open", WholeOpen},
                                                          {"SavePictureToFile", SavePictureToFile},
                                                          {"Qt PNG writer", QtPngWriter}};
  // At least a few rounds each: a process's first large buffers cost more
  // while the kernel gathers huge pages for them.
  for (const auto& [name, function] : benchmarks)
    benchmark::RegisterBenchmark(name, function)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
  // The names include "min_time:2.000" because MinTime(2.0) becomes part of each run's name.
  return bench::RunWithRatios(argc, argv,
                              {{"LoadPictureFromFile/min_time:2.000/real_time", "TurboJPEG decode/min_time:2.000/real_time"},
                               {"whole open/min_time:2.000/real_time", "TurboJPEG decode/min_time:2.000/real_time"},
                               {"SavePictureToFile/min_time:2.000/real_time", "Qt PNG writer/min_time:2.000/real_time"}});
}
