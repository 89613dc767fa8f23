/*
 * Checks the main window as loaded: its layout, its label control array, its tab order, and how
 * the scroll bar, check box, list and refresh button each cause a whitening run followed by a
 * redraw. ObservedWindow subclasses FrmTest and overrides the run and the redraw so they only
 * append to a log. At each run it records the level label's text, so the tests can see whether the
 * label changed before the run. The fixture loads a fresh window for every test. The last test
 * builds its own window to count bitmaps and drawing contexts around closing.
 */
#include "window/frm_test.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <string>
#include <vector>

#include "window/picture_box.h"

namespace {

// The real window, with the whitening run and the result redraw recorded
// instead of done.
class ObservedWindow : public FrmTest {
 public:
  // One entry per call, in call order: "run level=<label text>" per RunWhitening and "draw" per
  // DrawResult. Tests compare the whole sequence, so an extra or reordered call fails.
  std::vector<std::string> log;

  using FrmTest::DstImage;
  using FrmTest::SrcImage;

 protected:
  // Records instead of whitening, so no picture needs to be loaded. The label is read at the
  // moment of the run, which is how a test sees whether the level label was updated first; "?"
  // stands for a missing label.
  void RunWhitening() override {
    auto* level = LevelLabel();
    log.push_back("run level=" + (level ? level->text().toStdString() : std::string("?")));
  }
  void DrawResult() override { log.emplace_back("draw"); }

 public:
  // Several labels share the object name LblInfo and are told apart by their "Index" property.
  // Index 0 is the one that shows the level number. Returns the first such label, or null if there
  // is none.
  QLabel* LevelLabel() const {
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("LblInfo")))
      if (label->property("Index").toInt() == 0) return label;
    return nullptr;
  }
};

class FrmTestTest : public testing::Test {
 protected:
  // Load runs before every test body. The list's selection during load must leave the log empty,
  // which StartsAsTheLayoutSays checks.
  FrmTestTest() { window.Load(); }

  // Uses EXPECT rather than ASSERT so that it can return a value. A missing control records a
  // failure and yields null, which the placement loop skips.
  template <typename T>
  T* Control(const char* name) {
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  ObservedWindow window;
};

TEST_F(FrmTestTest, StartsAsTheLayoutSays) {
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillane"));
  EXPECT_EQ(window.size(), QSize(1224, 662));
  // Equal minimum and maximum sizes mean the window cannot be resized.
  EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "fixed size";
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  const QList<QSize> iconSizes = window.windowIcon().availableSizes();
  // The window icon must offer every one of the three square sizes.
  for (int side : {48, 32, 16}) EXPECT_TRUE(iconSizes.contains(QSize(side, side))) << side;

  auto* list = Control<QComboBox>("CmbMethod");
  // ASSERT, so that itemText below is never read past the item count.
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->itemText(0), QStringLiteral("使用Color Balance"));
  EXPECT_EQ(list->itemText(1), QStringLiteral("使用Log曲线"));
  EXPECT_EQ(list->itemText(2), QStringLiteral("使用图层组合"));
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_FALSE(list->isEditable());

  EXPECT_TRUE(Control<QCheckBox>("ChkSkin")->isChecked());
  EXPECT_FALSE(Control<QCheckBox>("ChkPreview")->isChecked());
  auto* level = Control<QScrollBar>("SLevel");
  EXPECT_EQ(level->orientation(), Qt::Horizontal);
  EXPECT_EQ(level->minimum(), 1);
  EXPECT_EQ(level->maximum(), 8);
  EXPECT_EQ(level->value(), 5);
  EXPECT_EQ(level->singleStep(), 1);
  EXPECT_EQ(level->pageStep(), 1);
  EXPECT_TRUE(window.log.empty()) << "the list's click at load starts no run";
}

// One expected control: its object name, its geometry relative to its parent widget, and its
// caption.
struct Placed {
  const char* name;
  QRect geometry;
  const char* text;  // caption of a button or check box, or null
};

TEST_F(FrmTestTest, EveryControlStandsInItsPlace) {
  const Placed table[] = {
      {"PicSrcFrame", {8, 8, 600, 600}, nullptr},
      {"PicSrc", {104, 100, 309, 342}, nullptr},
      {"PicDstFrame", {616, 8, 600, 600}, nullptr},
      {"PicDst", {104, 100, 309, 342}, nullptr},
      {"CmdOpen", {12, 626, 67, 25}, "选择图像"},
      {"CmdSave", {80, 626, 65, 25}, "保存图像"},
      {"CmdRefresh", {146, 626, 61, 25}, "更新"},
      {"ChkPreview", {224, 628, 75, 23}, " 完整预览"},
      {"SLevel", {398, 628, 239, 21}, nullptr},
      {"CmbMethod", {748, 630, 185, 20}, nullptr},
      {"ChkSkin", {956, 628, 137, 23}, " 使用简单肤色检测"},
  };
  // Geometry is relative to the parent. PicSrc and PicDst therefore both read (104, 100) inside
  // their own 600x600 frames, as the parent-name checks below confirm.
  for (const Placed& row : table) {
    QWidget* control = Control<QWidget>(row.name);
    if (!control) continue;
    EXPECT_EQ(control->geometry(), row.geometry) << row.name;
    if (row.text) {
      // Only buttons and check boxes carry a caption, so a row with text must name a
      // QAbstractButton.
      auto* button = qobject_cast<QAbstractButton*>(control);
      ASSERT_NE(button, nullptr) << row.name;
      EXPECT_EQ(button->text(), QString::fromUtf8(row.text)) << row.name;
    }
  }
  EXPECT_EQ(Control<QWidget>("PicSrc")->parentWidget()->objectName(), QStringLiteral("PicSrcFrame"));
  EXPECT_EQ(Control<QWidget>("PicDst")->parentWidget()->objectName(), QStringLiteral("PicDstFrame"));

  // The frame is a viewport with no drawing surface, while the picture inside it has one.
  auto* frame = Control<PictureBox>("PicSrcFrame");
  EXPECT_EQ(frame->ScaleWidth(), 600);
  EXPECT_EQ(frame->ScaleHeight(), 600);
  EXPECT_EQ(frame->hDC(), nullptr) << "a viewport keeps no drawing";
  auto* picture = Control<PictureBox>("PicSrc");
  // Left and Top are floats, compared exactly.
  EXPECT_EQ(picture->Left(), 104.0f);
  EXPECT_EQ(picture->Top(), 100.0f);
  EXPECT_NE(picture->hDC(), nullptr);
}

TEST_F(FrmTestTest, LabelsAreAControlArrayWithoutMemberOne) {
  // Gathers the labels by their Index property. Exactly two must exist, with indices 0 and 2 and
  // none at 1.
  std::map<int, QLabel*> members;
  for (QLabel* label : window.findChildren<QLabel*>(QStringLiteral("LblInfo")))
    members[label->property("Index").toInt()] = label;
  ASSERT_EQ(members.size(), 2u);
  ASSERT_TRUE(members.count(0) && members.count(2));
  EXPECT_EQ(members[0]->text(), QStringLiteral("5"));
  EXPECT_EQ(members[0]->pos(), QPoint(650, 630));
  EXPECT_EQ(members[2]->text(), QStringLiteral("美白程度："));
  EXPECT_EQ(members[2]->pos(), QPoint(316, 632));
  auto* label1 = Control<QLabel>("Label1");
  EXPECT_EQ(label1->text(), QStringLiteral("美白算法："));
  EXPECT_EQ(label1->pos(), QPoint(680, 632));
  // Each label is as large as its text needs.
  for (QLabel* label : {members[0], members[2], label1})
    EXPECT_EQ(label->size(), label->sizeHint()) << "sized to its text";
}

TEST_F(FrmTestTest, TabOrderRunsAlongTheRow) {
  // ChkPreview comes before CmdRefresh and ChkSkin before CmbMethod, although each sits to the
  // right of the other on screen.
  const std::vector<std::string> expected = {"CmdOpen",  "CmdSave",    "PicSrcFrame", "PicSrc",
                                             "PicDstFrame", "PicDst",  "ChkPreview",  "CmdRefresh",
                                             "SLevel",   "ChkSkin",    "CmbMethod"};
  std::vector<std::string> chain;
  QWidget* step = Control<QWidget>("CmdOpen");
  // Starts at CmdOpen and follows the focus chain, keeping only widgets that accept Tab focus.
  // Stopping at the expected count prevents endless looping when the chain wraps around; a null
  // step also ends the walk.
  while (step && chain.size() < expected.size()) {
    if (step->focusPolicy() & Qt::TabFocus) chain.push_back(step->objectName().toStdString());
    step = step->nextInFocusChain();
  }
  EXPECT_EQ(chain, expected);
}

TEST_F(FrmTestTest, EveryRerunEventRunsThenRedraws) {
  // Three different events: a refresh click, a skin check box click (which unchecks it, since it
  // starts checked), and a list change to index 2. Each must produce exactly one run and then one
  // redraw, with the level still 5.
  QTest::mouseClick(Control<QPushButton>("CmdRefresh"), Qt::LeftButton);
  QTest::mouseClick(Control<QCheckBox>("ChkSkin"), Qt::LeftButton);
  Control<QComboBox>("CmbMethod")->setCurrentIndex(2);
  const std::vector<std::string> expected = {"run level=5", "draw", "run level=5", "draw",
                                             "run level=5", "draw"};
  EXPECT_EQ(window.log, expected);
  EXPECT_FALSE(Control<QCheckBox>("ChkSkin")->isChecked());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillane"));
}

TEST_F(FrmTestTest, LevelLabelChangesBeforeTheRun) {
  auto* level = Control<QScrollBar>("SLevel");
  level->setFocus();
  // Right arrow moves by the single step of 1, so 5 becomes 6. The log shows 6, so the label was
  // updated before the run.
  QTest::keyClick(level, Qt::Key_Right);
  EXPECT_EQ(level->value(), 6);
  const std::vector<std::string> expected = {"run level=6", "draw"};
  EXPECT_EQ(window.log, expected);
}

TEST_F(FrmTestTest, DraggedThumbChangesTheLevelOnlyOnRelease) {
  // The window is shown so the scroll bar has real geometry. The style option then mirrors the
  // bar's state, letting the style compute where the thumb is.
  window.show();
  auto* level = Control<QScrollBar>("SLevel");
  QStyleOptionSlider option;
  option.initFrom(level);
  option.orientation = Qt::Horizontal;
  option.minimum = level->minimum();
  option.maximum = level->maximum();
  option.sliderPosition = level->sliderPosition();
  option.sliderValue = level->value();
  option.singleStep = level->singleStep();
  option.pageStep = level->pageStep();
  option.subControls = QStyle::SC_All;
  const QRect thumb = level->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarSlider, level);
  ASSERT_TRUE(thumb.isValid());
  const QPoint grip = thumb.center();
  QTest::mousePress(level, Qt::LeftButton, Qt::NoModifier, grip);
  // Two pixels short of the right end, far enough to push the thumb to the maximum of 8.
  QTest::mouseMove(level, QPoint(level->width() - 2, grip.y()));
  EXPECT_EQ(level->sliderPosition(), 8) << "the thumb follows the pointer";
  // During the drag only the slider position follows the pointer. The value, the label and the log
  // stay as they were until the button is released.
  EXPECT_EQ(window.LevelLabel()->text(), QStringLiteral("5"));
  EXPECT_TRUE(window.log.empty());
  QTest::mouseRelease(level, Qt::LeftButton, Qt::NoModifier, QPoint(level->width() - 2, grip.y()));
  EXPECT_EQ(level->value(), 8);
  EXPECT_EQ(window.LevelLabel()->text(), QStringLiteral("8"));
  const std::vector<std::string> expected = {"run level=8", "draw"};
  EXPECT_EQ(window.log, expected);
}

// Counts platform bitmap and context creations and frees. Each CreateNewImage makes one bitmap and
// one context, so closing must free 2 of each. After the window is destroyed, the net number made
// since the start must equal the net number freed.
TEST(FrmTestUnload, ClosingGivesBothImagesBack) {
  const platform::ResourceCounts before = platform::CountResources();
  {
    ObservedWindow window;
    window.Load();
    window.show();
    ASSERT_TRUE(window.SrcImage().CreateNewImage(64, 48));
    ASSERT_TRUE(window.DstImage().CreateNewImage(64, 48));
    const platform::ResourceCounts loaded = platform::CountResources();
    EXPECT_TRUE(window.close());
    const platform::ResourceCounts closed = platform::CountResources();
    EXPECT_EQ(closed.bitmapsFreed - loaded.bitmapsFreed, 2);
    EXPECT_EQ(closed.contextsFreed - loaded.contextsFreed, 2);
    EXPECT_EQ(window.SrcImage().handle(), nullptr) << "a use after unload finds a new empty image";
  }
  const platform::ResourceCounts after = platform::CountResources();
  EXPECT_EQ(after.bitmapsMade - before.bitmapsMade, after.bitmapsFreed - before.bitmapsFreed);
  EXPECT_EQ(after.contextsMade - before.contextsMade, after.contextsFreed - before.contextsFreed);
}

}  // namespace
