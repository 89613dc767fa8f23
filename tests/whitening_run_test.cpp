// The whitening run in the real window, through a stand-in library that
// records its calls.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "tests/recorder_library.h"
#include "window/frm_test.h"

namespace {

// Makes FrmTest's protected picture, mask and TakePicture members reachable from the tests.
class RunWindow : public FrmTest {
 public:
  using FrmTest::FrmTest;
  using FrmTest::DstImage;
  using FrmTest::Mask;
  using FrmTest::SrcImage;
  using FrmTest::TakePicture;
};

// Resolves a file name against the folder of the running executable, found through /proc/self/exe.
std::string Beside(const char* file) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / file).string();
}

// The recorder's own record of its calls.
int32_t Calls(RecordedCall* last = nullptr) {
  // Opened once per process; dlopen of a file already loaded returns that same copy, so when the
  // window has loaded this file the counts are those of the library it calls.
  static void* handle = dlopen(Beside("libvelarix_recorder.so").c_str(), RTLD_NOW);
  static auto calls = reinterpret_cast<RecorderCallsFunction>(dlsym(handle, "RecorderCalls"));
  // Used as a call count, and with last to read the latest call's arguments.
  return calls(last);
}

std::unique_ptr<Cimage> Picture(int32_t w, int32_t h) {
  auto picture = std::make_unique<Cimage>();
  EXPECT_TRUE(picture->CreateNewImage(w, h));
  // Each byte, padding included, holds its index mod 256.
  for (int32_t i = 0; i < h * picture->Stride(); ++i) picture->Pointer()[i] = static_cast<uint8_t>(i);
  return picture;
}

// The text of the next modal message box, which it then closes.
class MessageWatch {
 public:
  MessageWatch() {
    // A zero timer fires at the next event-loop turn, which is the modal box's own loop once a
    // click opens it; so the watch must exist before that click.
    QTimer::singleShot(0, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text();
        icon = box->icon();
        box->accept();
      }
    });
  }
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class WhiteningRunTest : public testing::Test {
 protected:
  // library is declared before window, so it is built first and outlives the window that keeps
  // using it.
  WhiteningRunTest() : library("libvelarix_recorder.so"), window(library) { window.Load(); }

  template <typename T>
  T* Control(const char* name) {
    // Finds a control by object name; null if the window has none.
    return window.findChild<T*>(QString::fromLatin1(name));
  }

  whitening::Library library;
  RunWindow window;
};

// Without a picture, none of these four triggers may reach the library or change the title.
TEST_F(WhiteningRunTest, NoPictureNoRun) {
  const int32_t before = Calls();
  Control<QPushButton>("CmdRefresh")->click();
  Control<QCheckBox>("ChkSkin")->click();
  Control<QComboBox>("CmbMethod")->setCurrentIndex(1);
  Control<QScrollBar>("SLevel")->setValue(2);
  EXPECT_EQ(Calls(), before);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillane"));
}

TEST_F(WhiteningRunTest, StrengthFollowsMethodAndLevel) {
  // 13 pixels make 39 bytes, so the stride checked below is 40.
  ASSERT_TRUE(window.TakePicture(Picture(13, 5)));
  struct Case {
    int method, level, strength;
    const char* function;
  };
  const Case cases[] = {
      {0, 1, 15, "SkinWhiteningUseColorBalance"}, {0, 5, 75, "SkinWhiteningUseColorBalance"},
      {0, 8, 120, "SkinWhiteningUseColorBalance"}, {1, 1, 2, "SkinWhiteningUseLogCurve"},
      {1, 5, 6, "SkinWhiteningUseLogCurve"},        {1, 8, 9, "SkinWhiteningUseLogCurve"},
      {2, 1, 25, "SkinWhiteningUseWhiteMask"},      {2, 5, 125, "SkinWhiteningUseWhiteMask"},
      {2, 8, 200, "SkinWhiteningUseWhiteMask"},
  };
  auto* list = Control<QComboBox>("CmbMethod");
  auto* level = Control<QScrollBar>("SLevel");
  for (const Case& c : cases) {
    list->setCurrentIndex(c.method);
    level->setValue(c.level);
    Control<QPushButton>("CmdRefresh")->click();
    RecordedCall last{};
    Calls(&last);
    EXPECT_STREQ(last.function, c.function) << c.method << " " << c.level;
    EXPECT_EQ(last.strength, c.strength) << c.function << " level " << c.level;
    // The window must hand over its own buffers, not copies.
    EXPECT_EQ(last.src, window.SrcImage().Pointer());
    EXPECT_EQ(last.dst, window.DstImage().Pointer());
    EXPECT_EQ(last.mask, window.Mask().data());
    EXPECT_EQ(last.width, 13);
    EXPECT_EQ(last.height, 5);
    EXPECT_EQ(last.stride, 40);
  }
  // No entry chosen selects the white mask too.
  list->setCurrentIndex(-1);
  Control<QPushButton>("CmdRefresh")->click();
  RecordedCall last{};
  Calls(&last);
  EXPECT_STREQ(last.function, "SkinWhiteningUseWhiteMask");
}

TEST_F(WhiteningRunTest, MaskByDetectionOrAll255) {
  ASSERT_TRUE(window.TakePicture(Picture(20, 10)));
  Control<QPushButton>("CmdRefresh")->click();  // skin detection is on at start
  ASSERT_EQ(window.Mask().size(), 200u);
  // After detection, every mask byte holds the recorder's kDetected value.
  EXPECT_EQ(std::count(window.Mask().begin(), window.Mask().end(), kDetected), 200);
  Control<QCheckBox>("ChkSkin")->click();  // off: reruns at once
  RecordedCall last{};
  Calls(&last);
  // The mask must be all 255 at the moment of the call, and stays so afterwards.
  EXPECT_EQ(last.maskBytesAt255, 200) << "every mask byte is 255 when the whitening is called";
  EXPECT_EQ(std::count(window.Mask().begin(), window.Mask().end(), 255), 200);
  // All 10 rows of 60 bytes are compared.
  EXPECT_EQ(0, std::memcmp(window.DstImage().Pointer(), window.SrcImage().Pointer(), 10 * 60));
}

TEST_F(WhiteningRunTest, TitleShowsTheTimeInTheLocalesNotation) {
  ASSERT_TRUE(window.TakePicture(Picture(8, 8)));
  // Digits, then optionally the separator and up to four decimals ending in a non-zero digit, so
  // trailing zeros are dropped.
  const QRegularExpression dotted(QStringLiteral("^算法用时 \\d+(\\.\\d{0,3}[1-9])? ms$"));
  Control<QPushButton>("CmdRefresh")->click();
  EXPECT_TRUE(dotted.match(window.windowTitle()).hasMatch()) << window.windowTitle().toStdString();

  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QRegularExpression comma(QStringLiteral("^算法用时 \\d+(,\\d{0,3}[1-9])? ms$"));
  // Large enough that the run takes a fraction of a millisecond at least.
  ASSERT_TRUE(window.TakePicture(Picture(1500, 1000)));
  Control<QPushButton>("CmdRefresh")->click();
  // The default locale is restored before the checks, so a failure cannot leave later tests under
  // the German one.
  QLocale::setDefault(QLocale::c());
  EXPECT_TRUE(comma.match(window.windowTitle()).hasMatch()) << window.windowTitle().toStdString();
  // The comma must be there, so the fraction part cannot be dropped.
  EXPECT_TRUE(window.windowTitle().contains(QLatin1Char(','))) << window.windowTitle().toStdString();
}

TEST_F(WhiteningRunTest, MaskOfTheWrongSizeIsNeverHandedOn) {
  ASSERT_TRUE(window.TakePicture(Picture(8, 8)));
  // The source changes behind the window's back: the mask is now too small.
  ASSERT_TRUE(window.SrcImage().CreateNewImage(9, 9));
  const int32_t before = Calls();
  Control<QPushButton>("CmdRefresh")->click();
  EXPECT_EQ(Calls(), before);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillane"));
}

struct MissingCase {
  const char* library;
  int method;
  const char* message;
};

// Either failure must show a critical box naming the file or function, keep the title, and come
// back on the next run instead of stopping the window.
TEST(WhiteningRunMissingTest, IsReportedAndTheWindowCarriesOn) {
  const MissingCase cases[] = {
      {"libvelarix_absent.so", 0, "无法加载美白算法库：libvelarix_absent.so"},
      {"libvelarix_partial.so", 2, "美白算法库中缺少函数：SkinWhiteningUseWhiteMask"},
  };
  for (const MissingCase& c : cases) {
    whitening::Library library(c.library);
    RunWindow window(library);
    window.Load();
    window.show();
    auto* list = window.findChild<QComboBox*>(QStringLiteral("CmbMethod"));
    auto* refresh = window.findChild<QPushButton*>(QStringLiteral("CmdRefresh"));
    list->setCurrentIndex(c.method);  // no picture yet: no run
    ASSERT_TRUE(window.TakePicture(Picture(6, 4)));
    {
      const MessageWatch watch;
      refresh->click();
      EXPECT_EQ(watch.text.toStdString(), c.message);
      EXPECT_EQ(watch.icon, QMessageBox::Critical);
    }
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillane"));
    {
      const MessageWatch watch;
      // A level change starts another run, which must report the same error.
      window.findChild<QScrollBar*>(QStringLiteral("SLevel"))->setValue(3);
      EXPECT_EQ(watch.text.toStdString(), c.message) << "the window still answers";
    }
    if (c.method == 2) {  // the library is there: the other methods run
      // Switching method reruns at once; index 1 is the log curve, which this library has, so the
      // title shows the timing.
      list->setCurrentIndex(1);
      EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("算法用时 ")));
    }
  }
}

}  // namespace
