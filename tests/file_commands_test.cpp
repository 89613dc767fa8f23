// The file dialogs and the open and save commands, driven through their
// real widgets.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "platform/file_dialogs.h"
#include "tests/file_size_limit.h"
#include "tests/modal_script.h"
#include "window/frm_test.h"
#include "window/picture_box.h"

namespace {

// Reads the file-type choices from the dialog's combo box by object name, the name used by Qt's
// widget-based file dialog.
QStringList FileTypes(QFileDialog* dialog) {
  auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  QStringList shown;
  for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
  return shown;
}

// A filter is a series of name|patterns pairs. The three names appear in order with the first
// selected, the title is the one passed, no name is filled in, and rejecting returns an empty
// string.
TEST(FileDialogTest, OpenOffersTheFileTypesInOrderAndCancelGivesNothing) {
  QStringList shown;
  QString title, typed = QStringLiteral("?");
  int selected = -1;
  {
    ModalScript script;
    script.Then([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      shown = FileTypes(dialog);
      selected = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentIndex();
      title = dialog->windowTitle();
      typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
      dialog->reject();
    });
    EXPECT_EQ(platform::ShowOpenFileDialog(nullptr,
                                           QStringLiteral("All Suppported Images |*.bmp;*.jpg;|BMP Images|*.bmp|JPG Images|*.jpg"),
                                           QStringLiteral("选择图像")),
              QString());
  }
  EXPECT_EQ(shown, (QStringList{QStringLiteral("All Suppported Images "), QStringLiteral("BMP Images"),
                                QStringLiteral("JPG Images")}));
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(title, QStringLiteral("选择图像"));
  EXPECT_TRUE(typed.isEmpty());
}

// A typed name need not exist; it comes back joined to the starting folder.
TEST(FileDialogTest, OpenReturnsAnyTypedNameAsAFullPath) {
  QTemporaryDir dir;
  ModalScript script;
  script.Then(ModalScript::Type(QStringLiteral("不存在.jpg")));
  EXPECT_EQ(platform::ShowOpenFileDialog(nullptr, QStringLiteral("JPG Images|*.jpg"), QStringLiteral("t"), dir.path()),
            dir.filePath(QStringLiteral("不存在.jpg")));
}

// The listing fills in after the dialog opens, so the script waits up to 5000 ms for two rows, and
// sorting removes any dependence on row order. *.jpg must also pick up IMG_0001.JPG, but not
// notes.txt.
TEST(FileDialogTest, PatternsMatchWithoutRegardToCase) {
  QTemporaryDir dir;
  for (const char* name : {"IMG_0001.JPG", "photo.jpg", "notes.txt"}) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QStringList listed;
  {
    ModalScript script;
    script.Then([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
      EXPECT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 2; }, 5000));
      for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
        listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
      dialog->reject();
    });
    platform::ShowOpenFileDialog(nullptr, QStringLiteral("JPG Images|*.jpg"), QStringLiteral("t"), dir.path());
  }
  listed.sort();
  EXPECT_EQ(listed, (QStringList{QStringLiteral("IMG_0001.JPG"), QStringLiteral("photo.jpg")}));
}

// type starts at 7 so the check shows it is written: accepting with the single file type gives 1,
// and cancelling leaves 7. The dialog adds no extension to the returned name.
TEST(FileDialogTest, SaveReturnsTheNameAsTypedAndTheFileTypeNumber) {
  QTemporaryDir dir;
  int16_t type = 7;
  {
    ModalScript script;
    script.Then([&](QWidget* w) {
      EXPECT_EQ(FileTypes(qobject_cast<QFileDialog*>(w)), QStringList{QStringLiteral("Png Images")});
      ModalScript::Type(QStringLiteral("result"))(w);
    });
    EXPECT_EQ(platform::ShowSaveFileDialog(nullptr, QStringLiteral("Png Images|*.Png"), QStringLiteral("保存图像"), type,
                                           dir.path()),
              dir.filePath(QStringLiteral("result")));
  }
  EXPECT_EQ(type, 1);
  type = 7;
  {
    ModalScript script;
    script.Then(ModalScript::Cancel());
    EXPECT_EQ(platform::ShowSaveFileDialog(nullptr, QStringLiteral("Png Images|*.Png"), QStringLiteral("t"), type,
                                           dir.path()),
              QString());
  }
  EXPECT_EQ(type, 7) << "cancel leaves the number as it was";
}

// Answering No to the replace question returns to the dialog; the name is typed again and Yes
// accepts it.
TEST(FileDialogTest, SaveAsksBeforeReplacingTheNamedFile) {
  QTemporaryDir dir;
  QFile taken(dir.filePath(QStringLiteral("taken")));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.close();
  int16_t type = 0;
  ModalScript script;
  script.Then(ModalScript::Type(QStringLiteral("taken")))
      .Then(ModalScript::Press(QMessageBox::No))  // back to the dialog
      .Then(ModalScript::Type(QStringLiteral("taken")))
      .Then(ModalScript::Press(QMessageBox::Yes));
  EXPECT_EQ(platform::ShowSaveFileDialog(nullptr, QStringLiteral("Png Images|*.Png"), QStringLiteral("t"), type, dir.path()),
            dir.filePath(QStringLiteral("taken")));
}

// Each letter of a pattern becomes a bracket holding both cases. An empty pattern after the last
// ";" is dropped, the name keeps its trailing space, and a name with no pattern gets (*).
TEST(FileDialogTest, FilterTextsBecomeNameFilters) {
  EXPECT_EQ(platform::NameFilters(QStringLiteral("Png Images|*.Png")), QStringList{QStringLiteral("Png Images(*.[pP][nN][gG])")});
  EXPECT_EQ(platform::NameFilters(QStringLiteral("All |*.bmp;*.jpg;|Any")),
            (QStringList{QStringLiteral("All (*.[bB][mM][pP] *.[jJ][pP][gG])"), QStringLiteral("Any(*)")}));
}

// The commands, in the real window, through a stand-in library that copies
// the source into the result.
class CommandWindow : public FrmTest {
 public:
  using FrmTest::FrmTest;
  using FrmTest::DstImage;
  using FrmTest::Mask;
  using FrmTest::SrcImage;
};

class FileCommandTest : public testing::Test {
 protected:
  // The recorder library is the default, built before the window that uses it; the subclass below
  // passes a library name that does not exist.
  explicit FileCommandTest(const char* library = "libvelarix_recorder.so") : library_(library), window(library_) {
    window.Load();
    window.show();
  }

  // A picture file of w x h pixels, its pixel (x, y) red 1, green y, blue x.
  QString MakePicture(const QString& name, int w, int h) {
    // Uses the same tags as the display test, so a grabbed pixel names its picture pixel.
    QImage picture(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) picture.setPixel(x, y, qRgb(1, y % 256, x % 256));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(picture.save(path));
    return path;
  }

  void Click(const char* name) { window.findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
  QImage Shown(const char* frame) {
    return window.findChild<PictureBox*>(QString::fromLatin1(frame))->grab().toImage();
  }

  QTemporaryDir dir;
  whitening::Library library_;
  CommandWindow window;
};

// A cancelled open leaves no source image and the title at its initial text.
TEST_F(FileCommandTest, CancelChangesNothing) {
  {
    ModalScript script;
    script.Then(ModalScript::Cancel());
    Click("CmdOpen");
  }
  EXPECT_EQ(window.SrcImage().handle(), nullptr);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillane"));
}

TEST_F(FileCommandTest, OpenShowsThePictureWhitened) {
  const QString path = MakePicture(QStringLiteral("a.bmp"), 640, 480);
  {
    ModalScript script;
    script.Then(ModalScript::Type(path));
    Click("CmdOpen");
  }
  EXPECT_EQ(window.SrcImage().Width(), 640);
  EXPECT_EQ(window.SrcImage().Height(), 480);
  // The mask holds one byte per pixel: 640 * 480 = 307200.
  EXPECT_EQ(window.Mask().size(), 307200u);
  EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("算法用时 "))) << window.windowTitle().toStdString();
  // At actual size, 640 x 480 sits at (-20, 60): frame pixel (0, 60) is picture pixel (20, 0).
  EXPECT_EQ(Shown("PicSrcFrame").pixel(0, 60), qRgb(1, 0, 20));
  EXPECT_EQ(Shown("PicDstFrame").pixel(0, 60), qRgb(1, 0, 20));

  // A second picture replaces the first everywhere.
  const QString second = MakePicture(QStringLiteral("b.jpg"), 100, 50);
  {
    ModalScript script;
    script.Then(ModalScript::Type(second));
    Click("CmdOpen");
  }
  // 100 by 50 gives a mask of 5000 and, at actual size, a box at ((600 - 100) / 2, (600 - 50) / 2)
  // = (250, 275).
  EXPECT_EQ(window.SrcImage().Width(), 100);
  EXPECT_EQ(window.DstImage().Width(), 100);
  EXPECT_EQ(window.Mask().size(), 5000u);
  EXPECT_EQ(window.findChild<PictureBox*>(QStringLiteral("PicSrc"))->geometry(), QRect(250, 275, 100, 50));
}

// A .jpg holding text and a missing file both fail with the same critical message. After each, the
// source buffer pointer, the 320 by 200 size, the 64000-byte mask, the title and the result
// frame's image must all be unchanged.
TEST_F(FileCommandTest, AFailedOpenKeepsEverything) {
  const QString path = MakePicture(QStringLiteral("a.png"), 320, 200);
  {
    ModalScript script;
    script.Then(ModalScript::Type(path));
    Click("CmdOpen");
  }
  uint8_t* const pixels = window.SrcImage().Pointer();
  const QString title = window.windowTitle();
  const QImage shown = Shown("PicDstFrame");
  QFile text(dir.filePath(QStringLiteral("notes.jpg")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture");
  text.close();
  for (const QString& bad : {text.fileName(), dir.filePath(QStringLiteral("absent.bmp"))}) {
    QString message;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    {
      ModalScript script;
      script.Then(ModalScript::Type(bad)).Then(ModalScript::Press(QMessageBox::Ok, &message, &icon));
      Click("CmdOpen");
    }
    EXPECT_EQ(message, QStringLiteral("不支持的图像格式。"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(window.SrcImage().Pointer(), pixels);
    EXPECT_EQ(window.SrcImage().Width(), 320);
    EXPECT_EQ(window.DstImage().Width(), 320);
    EXPECT_EQ(window.Mask().size(), 64000u);
    EXPECT_EQ(window.windowTitle(), title);
    EXPECT_EQ(Shown("PicDstFrame"), shown);
  }
  Click("CmdRefresh");  // the picture is still there to whiten
  EXPECT_NE(window.windowTitle(), QStringLiteral("Quillane"));
}

class MissingLibraryCommandTest : public FileCommandTest {
 protected:
  MissingLibraryCommandTest() : FileCommandTest("libvelarix_absent.so") {}
};

// With no library the picture is still shown and the result equals the source. A 200 by 100
// picture at actual size sits at ((600 - 200) / 2, (600 - 100) / 2) = (200, 250), so that frame
// pixel is picture pixel (0, 0), qRgb(1, 0, 0).
TEST_F(MissingLibraryCommandTest, PictureIsShownAndTheLibraryNamed) {
  const QString path = MakePicture(QStringLiteral("a.bmp"), 200, 100);
  QString message;
  {
    ModalScript script;
    script.Then(ModalScript::Type(path)).Then(ModalScript::Press(QMessageBox::Ok, &message));
    Click("CmdOpen");
  }
  EXPECT_EQ(message, QStringLiteral("无法加载美白算法库：libvelarix_absent.so"));
  EXPECT_EQ(window.SrcImage().Width(), 200);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillane"));
  EXPECT_EQ(Shown("PicSrcFrame").pixel(200, 250), qRgb(1, 0, 0));
  EXPECT_EQ(Shown("PicDstFrame").pixel(200, 250), qRgb(1, 0, 0)) << "the result is the source";
}

// Saving: the open picture first.
class SaveCommandTest : public FileCommandTest {
 protected:
  // Opens a 30 by 20 tagged picture for the save tests to write.
  void OpenPicture() {
    const QString path = MakePicture(QStringLiteral("source.bmp"), 30, 20);
    ModalScript script;
    script.Then(ModalScript::Type(path));
    Click("CmdOpen");
  }
  void Save(const QString& typed) {
    ModalScript script;
    script.Then(ModalScript::Type(typed));
    Click("CmdSave");
  }
  QString Written(const QString& name) { return dir.filePath(name); }
};

// ".png" is added even when the name already ends in it: "x" becomes x.png and "y.png" becomes
// y.png.png. The saved pixel (29, 19) reads qRgb(1, 19, 29), the source's tag.
TEST_F(SaveCommandTest, AppendsPngToTheNameWhateverItEndsWith) {
  OpenPicture();
  Save(Written(QStringLiteral("x")));
  Save(Written(QStringLiteral("y.png")));
  const QImage x(Written(QStringLiteral("x.png")));
  EXPECT_EQ(x.size(), QSize(30, 20));
  EXPECT_EQ(x.pixel(29, 19), qRgb(1, 19, 29));
  EXPECT_TRUE(QFile::exists(Written(QStringLiteral("y.png.png"))));
  EXPECT_FALSE(QFile::exists(Written(QStringLiteral("y.png"))));
}

// The question names the final x.png, not the typed x. No must leave the earlier bytes in place,
// and Yes replaces them with a 30 by 20 picture.
TEST_F(SaveCommandTest, AsksBeforeReplacingTheFinalName) {
  OpenPicture();
  QFile earlier(Written(QStringLiteral("x.png")));
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write("earlier");
  earlier.close();
  QString question;
  {
    ModalScript script;
    script.Then(ModalScript::Type(Written(QStringLiteral("x")))).Then(ModalScript::Press(QMessageBox::No, &question));
    Click("CmdSave");
  }
  EXPECT_EQ(question, QStringLiteral("x.png 已存在。\n要替换它吗？"));
  ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
  EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
  earlier.close();
  {
    ModalScript script;
    script.Then(ModalScript::Type(Written(QStringLiteral("x")))).Then(ModalScript::Press(QMessageBox::Yes));
    Click("CmdSave");
  }
  EXPECT_EQ(QImage(Written(QStringLiteral("x.png"))).size(), QSize(30, 20));
}

// While limit is in scope the write cannot complete. After Yes, the message must carry the
// system's reason, and the earlier file must still hold "earlier".
TEST_F(SaveCommandTest, AFailedWriteSaysSoAndKeepsTheEarlierFile) {
  OpenPicture();
  QFile earlier(Written(QStringLiteral("x.png")));
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write("earlier");
  earlier.close();
  QString message;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  {
    const FileSizeLimit limit(16);  // the disk is as good as full
    ModalScript script;
    script.Then(ModalScript::Type(Written(QStringLiteral("x"))))
        .Then(ModalScript::Press(QMessageBox::Yes))
        .Then(ModalScript::Press(QMessageBox::Ok, &message, &icon));
    Click("CmdSave");
  }
  EXPECT_TRUE(message.startsWith(QStringLiteral("保存图像失败。\n"))) << message.toStdString();
  EXPECT_GT(message.size(), 8) << "the system's reason follows";
  EXPECT_EQ(icon, QMessageBox::Critical);
  ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
  EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
}

// No picture is opened, so the folder starts empty; the dialog still appears, but nothing is
// written into the folder.
TEST_F(SaveCommandTest, WithoutAPictureNothingIsWritten) {
  bool dialogShown = false;
  {
    ModalScript script;
    script.Then([&](QWidget* w) {
      dialogShown = true;
      ModalScript::Type(Written(QStringLiteral("nothing")))(w);
    });
    Click("CmdSave");
  }
  EXPECT_TRUE(dialogShown);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
