// What the user meets when the world misbehaves: each ends with a clear
// message, earlier files intact, and the tool still working.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>

#include "tests/modal_script.h"
#include "window/frm_test.h"

namespace {

// Makes FrmTest's protected images public so the tests can check that the picture survived a
// failure.
class FaultWindow : public FrmTest {
 public:
  using FrmTest::FrmTest;
  using FrmTest::DstImage;
  using FrmTest::SrcImage;
};

// Writes a w by h picture of one colour to path, with the format following its extension, and
// returns path so the call can be passed straight to Open or Type.
QString Picture(const QString& path, int w, int h) {
  QImage picture(w, h, QImage::Format_RGB888);
  picture.fill(qRgb(200, 150, 120));
  EXPECT_TRUE(picture.save(path));
  return path;
}

class FaultTest : public testing::Test {
 protected:
  // library_ is declared before window and so is built first; JunkLibraryTest passes another
  // library name through the default argument.
  explicit FaultTest(const char* library = "libvelarix_recorder.so") : library_(library), window(library_) {
    window.Load();
    window.show();
  }
  void Click(const char* name) { window.findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
  void Open(const QString& path) {
    ModalScript script;
    script.Then(ModalScript::Type(path));
    Click("CmdOpen");
  }
  // The tool still works: a rerun whitens and retitles.
  void ExpectWorking() {
    // Setting the title to "-" first means a timing title can only come from this rerun.
    window.setWindowTitle(QStringLiteral("-"));
    Click("CmdRefresh");
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("算法用时 "))) << window.windowTitle().toStdString();
  }

  QTemporaryDir dir;
  whitening::Library library_;
  FaultWindow window;
};

// The earlier x.png makes saving "x" ask before replacing. The folder is removed inside that
// question, after the name is chosen and before anything is written. "保存图像失败。\n" is 8 characters,
// so a size above 8 means a reason follows.
TEST_F(FaultTest, SaveFolderVanishesBeforeTheWrite) {
  Open(Picture(dir.filePath(QStringLiteral("a.bmp")), 40, 30));
  const QString folder = dir.filePath(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile earlier(folder + QStringLiteral("/x.png"));
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.close();
  QString message;
  {
    ModalScript script;
    script.Then(ModalScript::Type(folder + QStringLiteral("/x")))
        .Then([&](QWidget* question) {  // between the dialog and the write
          ASSERT_TRUE(QDir(folder).removeRecursively());
          ModalScript::Press(QMessageBox::Yes)(question);
        })
        .Then(ModalScript::Press(QMessageBox::Ok, &message));
    Click("CmdSave");
  }
  EXPECT_TRUE(message.startsWith(QStringLiteral("保存图像失败。\n"))) << message.toStdString();
  EXPECT_GT(message.size(), 8);
  ExpectWorking();
}

// Each round rewrites second.jpg and then, while the open dialog is up, either deletes it or
// overwrites it with bytes that are no picture. Both cases must be refused with the same message,
// and the first picture's buffer and its width of 40 must stay.
TEST_F(FaultTest, PictureChangesOrVanishesBeforeTheRead) {
  Open(Picture(dir.filePath(QStringLiteral("first.bmp")), 40, 30));
  uint8_t* const shown = window.SrcImage().Pointer();
  for (bool vanish : {true, false}) {
    const QString path = Picture(dir.filePath(QStringLiteral("second.jpg")), 50, 20);
    QString message;
    {
      ModalScript script;
      script
          .Then([&](QWidget* dialog) {
            if (vanish) {
              ASSERT_TRUE(QFile::remove(path));
            } else {
              QFile file(path);
              ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
              file.write("\xFF\xD8\xFF garbage now");
            }
            ModalScript::Type(path)(dialog);
          })
          .Then(ModalScript::Press(QMessageBox::Ok, &message));
      Click("CmdOpen");
    }
    EXPECT_EQ(message, QStringLiteral("不支持的图像格式。")) << (vanish ? "vanished" : "changed");
    EXPECT_EQ(window.SrcImage().Pointer(), shown);
    EXPECT_EQ(window.SrcImage().Width(), 40);
  }
  ExpectWorking();
}

// A file that is not a library where the library should be.
class JunkLibraryTest : public FaultTest {
 protected:
  static std::string Junk() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libvelarix_junk.so").string();
  }
  // Written once per suite beside the test executable and removed after the last test; QFile
  // closes it on leaving scope.
  static void SetUpTestSuite() {
    QFile junk(QString::fromStdString(Junk()));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a shared library\n");
  }
  static void TearDownTestSuite() { std::filesystem::remove(Junk()); }
  JunkLibraryTest() : FaultTest("libvelarix_junk.so") {}
};

// The picture is still read and shown, and the library failure is reported on open and again on
// refresh. The title stays at its initial text because no run completed.
TEST_F(JunkLibraryTest, IsNamedAndThePictureStillShown) {
  QString message;
  {
    ModalScript script;
    script.Then(ModalScript::Type(Picture(dir.filePath(QStringLiteral("a.png")), 60, 40)))
        .Then(ModalScript::Press(QMessageBox::Ok, &message));
    Click("CmdOpen");
  }
  EXPECT_EQ(message, QStringLiteral("无法加载美白算法库：libvelarix_junk.so"));
  EXPECT_EQ(window.SrcImage().Width(), 60);
  message.clear();
  {
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Ok, &message));
    Click("CmdRefresh");
  }
  EXPECT_EQ(message, QStringLiteral("无法加载美白算法库：libvelarix_junk.so")) << "asked again at each run";
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillane"));
}

}  // namespace
