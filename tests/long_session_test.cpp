// A long session in the real window, driven through the widgets as a
// person would: round after round of opening small, large and unreadable
// files, switching methods, levels and both check boxes, dragging and
// saving. After each round the state must be consistent, and the process's
// memory must not grow once warmed up. QUILLANE_SESSION_ROUNDS sets the
// number of rounds (scripts/long_session.sh runs 300).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <cstring>

#include "tests/modal_script.h"
#include "window/frm_test.h"

namespace {

class SessionWindow : public FrmTest {
 public:
  using FrmTest::DstImage;
  using FrmTest::Mask;
  using FrmTest::SrcImage;
};

// The second field of /proc/self/statm is the resident page count, scaled here by the page size.
// Returns 0 when the file cannot be opened or parsed.
int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(statm);
  return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

// Checks both the GCC macro and Clang's __has_feature form.
bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// Builds a deterministic gradient: red follows x, green follows 3·y, both shifted by seed, and
// blue is fixed at 180. A failed save only records a test failure.
QString MakePicture(const QString& path, int w, int h, int seed) {
  QImage picture(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture.setPixel(x, y, qRgb((x + seed) % 256, (y * 3 + seed) % 256, 180));
  EXPECT_TRUE(picture.save(path));
  return path;
}

TEST(LongSessionTest, RoundAfterRoundStaysConsistentAndDoesNotGrow) {
  // Runs 36 rounds unless the environment variable is set.
  const int rounds = qEnvironmentVariableIsSet("QUILLANE_SESSION_ROUNDS")
                         ? qEnvironmentVariableIntValue("QUILLANE_SESSION_ROUNDS")
                         : 36;
  QTemporaryDir dir;
  const QString small = MakePicture(dir.filePath(QStringLiteral("small.bmp")), 320, 240, 1);
  const QString large = MakePicture(dir.filePath(QStringLiteral("large.jpg")), 2000, 1500, 2);
  const QString unreadable = dir.filePath(QStringLiteral("notes.jpg"));
  {
    QFile text(unreadable);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
  }

  SessionWindow window;
  window.Load();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* list = window.findChild<QComboBox*>(QStringLiteral("CmbMethod"));
  auto* level = window.findChild<QScrollBar*>(QStringLiteral("SLevel"));
  auto* skin = window.findChild<QCheckBox*>(QStringLiteral("ChkSkin"));
  auto* preview = window.findChild<QCheckBox*>(QStringLiteral("ChkPreview"));
  auto click = [&](const char* name) { window.findChild<QPushButton*>(QString::fromLatin1(name))->click(); };

  // The baseline memory is sampled at the end of round warmUp − 1, so with 36 rounds that is after
  // the sixth round.
  const int warmUp = std::min(6, rounds);
  int64_t warmMemory = 0;
  QElapsedTimer clock;
  clock.start();
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Cycles through small, large and unreadable, so each kind comes every third round.
    const int kind = round % 3;
    const QString file = kind == 0 ? small : kind == 1 ? large : unreadable;
    // Captured so that a failed open can be shown to leave the image untouched.
    uint8_t* const before = window.SrcImage().Pointer();
    const int32_t beforeWidth = window.SrcImage().Width();
    QString message;
    {
      // Scoped so the script's destructor runs right after the click and checks that every
      // scripted dialog came. For an unreadable file, the error box is also answered and its text
      // kept.
      ModalScript script;
      script.Then(ModalScript::Type(file));
      if (kind == 2) script.Then(ModalScript::Press(QMessageBox::Ok, &message));
      click("CmdOpen");
    }
    if (kind == 2) {
      ASSERT_EQ(message, QStringLiteral("不支持的图像格式。"));
      ASSERT_EQ(window.SrcImage().Pointer(), before) << "a failed open changes nothing";
      ASSERT_EQ(window.SrcImage().Width(), beforeWidth);
    } else {
      const int w = kind == 0 ? 320 : 2000, h = kind == 0 ? 240 : 1500;
      ASSERT_EQ(window.SrcImage().Width(), w);
      ASSERT_EQ(window.DstImage().Height(), h);
      // One mask byte per pixel, for example 320 × 240 = 76800.
      ASSERT_EQ(window.Mask().size(), static_cast<size_t>(w) * h);
    }

    // Method and level (1 to 8) change every round, and skin toggles every round. Preview toggles
    // on rounds 0, 4, 8, …, so it is checked during rounds 0–3, 8–11 and so on.
    list->setCurrentIndex(round % 3);
    level->setValue(1 + round % 8);
    skin->click();
    if (round % 4 == 0) preview->click();
    if (!preview->isChecked()) {
      QWindow* screen = window.windowHandle();
      // Drags only without full preview. The point (308, 308) lies inside the source frame at
      // 8..608, and the move goes up to 49 and 39 pixels to the upper left.
      QTest::mousePress(screen, Qt::LeftButton, {}, QPoint(308, 308));
      QTest::mouseMove(screen, QPoint(308 - round % 50, 308 - round % 40));
      QTest::mouseRelease(screen, Qt::LeftButton, {}, QPoint(308 - round % 50, 308 - round % 40));
    }

    // Every fifth round that has a result, the typed name carries no extension and the file is
    // expected at that name plus .png.
    if (round % 5 == 0 && window.DstImage().handle()) {  // saved exactly as shown
      const QString name = dir.filePath(QStringLiteral("round%1").arg(round));
      {
        ModalScript script;
        script.Then(ModalScript::Type(name));
        click("CmdSave");
      }
      Cimage saved;
      ASSERT_TRUE(saved.LoadPictureFromFile(name + QStringLiteral(".png")));
      const Cimage& result = window.DstImage();
      ASSERT_EQ(saved.Width(), result.Width());
      // Compares only the 3·width pixel bytes of each row, since the two strides may differ.
      for (int32_t y = 0; y < result.Height(); ++y)
        ASSERT_EQ(0, std::memcmp(saved.Pointer() + int64_t{y} * saved.Stride(),
                                 result.Pointer() + int64_t{y} * result.Stride(), 3 * static_cast<size_t>(result.Width())));
      QFile::remove(name + QStringLiteral(".png"));
    }
    if (round + 1 == warmUp) warmMemory = ResidentBytes();
  }
  const int64_t endMemory = ResidentBytes();
  std::printf("%d rounds in %.1f s; resident memory %.1f MB after %d rounds, %.1f MB at the end\n", rounds,
              clock.elapsed() / 1000.0, warmMemory / 1e6, warmUp, endMemory / 1e6);
  // The sanitizers hold freed memory back on purpose; there LeakSanitizer
  // has the word instead.
  if (!UnderAddressSanitizer()) { EXPECT_LE(endMemory, warmMemory + warmMemory / 10); }
}

}  // namespace
