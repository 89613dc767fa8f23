#include "window/frm_test.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include "platform/file_dialogs.h"
#include "platform/fit.h"
#include "platform/memory.h"
#include "platform/rounding.h"
#include "platform/timer.h"
#include "window/app_icon.h"
#include "window/elapsed_text.h"
#include "window/picture_box.h"

namespace {

constexpr int kClientWidth = 1224;
constexpr int kClientHeight = 662;
const QString kAppTitle = QStringLiteral("Quillane");
const QString kOpenFilter = QStringLiteral("All Suppported Images |*.bmp;*.jpg;|BMP Images|*.bmp|JPG Images|*.jpg");
const QString kSaveFilter = QStringLiteral("Png Images|*.Png");

// The pointer shows that the tool is busy while this lives.
class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { End(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
  void End() {
    if (busy_) QGuiApplication::restoreOverrideCursor();
    busy_ = false;
  }

 private:
  bool busy_ = true;
};

// Whether a picture of this size fits the memory the system has now: the
// source and the result, the mask, and the two display surfaces, which at
// actual size are as large as the picture.
bool FitsInMemory(int32_t width, int32_t height) {
  const int64_t picture = platform::RowBytes(width) * height;
  const int64_t needed = 4 * picture + int64_t{width} * height;
  const int64_t available = platform::AvailableMemory();
  return available < 0 || needed <= available;
}

template <typename Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(left, top, width, height);
  return control;
}

// A label sizes itself to its text, keeping its top-left corner.
QLabel* AutoSizeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(left, top);
  label->adjustSize();
  return label;
}

PictureBox* Viewport(QWidget* parent, const char* name, int left) {
  auto* frame = new PictureBox(parent, QPalette::HighlightedText, false);
  frame->setObjectName(QString::fromLatin1(name));
  frame->Move(left, 8, 600, 600);
  return frame;
}

PictureBox* Picture(PictureBox* frame, const char* name) {
  auto* picture = new PictureBox(frame, QPalette::Base, true);
  picture->setObjectName(QString::fromLatin1(name));
  picture->Move(104, 100, 309, 342);
  return picture;
}

}  // namespace

FrmTest::FrmTest(whitening::Library& library, QWidget* parent) : QWidget(parent), library_(library) {
  setObjectName(QStringLiteral("FrmTest"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle(kAppTitle);
  setWindowIcon(AppIcon());
  setFixedSize(kClientWidth, kClientHeight);
  CreateControls();
  WireEvents();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
  }
}

FrmTest::~FrmTest() = default;

void FrmTest::CreateControls() {
  PicSrcFrame = Viewport(this, "PicSrcFrame", 8);
  PicSrc = Picture(PicSrcFrame, "PicSrc");
  PicDstFrame = Viewport(this, "PicDstFrame", 616);
  PicDst = Picture(PicDstFrame, "PicDst");

  CmdOpen = Place(new QPushButton(QStringLiteral("选择图像"), this), "CmdOpen", 12, 626, 67, 25);
  CmdSave = Place(new QPushButton(QStringLiteral("保存图像"), this), "CmdSave", 80, 626, 65, 25);
  CmdRefresh = Place(new QPushButton(QStringLiteral("更新"), this), "CmdRefresh", 146, 626, 61, 25);
  ChkPreview = Place(new QCheckBox(QStringLiteral(" 完整预览"), this), "ChkPreview", 224, 628, 75, 23);
  LblInfo[2] = AutoSizeLabel(this, "LblInfo", QStringLiteral("美白程度："), 316, 632);
  LblInfo[2]->setProperty("Index", 2);

  SLevel = Place(new QScrollBar(Qt::Horizontal, this), "SLevel", 398, 628, 239, 21);
  SLevel->setRange(1, 8);
  SLevel->setValue(5);
  SLevel->setSingleStep(1);
  SLevel->setPageStep(1);
  SLevel->setTracking(false);  // a dragged thumb changes the level once, on release
  SLevel->setFocusPolicy(Qt::StrongFocus);
  // A scroll bar inverts its keys by default, so the right arrow would lower
  // the level; the level grows to the right, with the keys.
  SLevel->setInvertedControls(false);

  LblInfo[0] = AutoSizeLabel(this, "LblInfo", QStringLiteral("5"), 650, 630);
  LblInfo[0]->setProperty("Index", 0);
  Label1 = AutoSizeLabel(this, "Label1", QStringLiteral("美白算法："), 680, 632);

  CmbMethod = Place(new QComboBox(this), "CmbMethod", 748, 630, 185, 20);
  CmbMethod->setEditable(false);

  ChkSkin = Place(new QCheckBox(QStringLiteral(" 使用简单肤色检测"), this), "ChkSkin", 956, 628,
                  137, 23);
  ChkSkin->setChecked(true);

  // Labels never take the focus, so they stand outside the chain.
  QWidget* order[] = {CmdOpen, CmdSave, PicSrcFrame, PicSrc, PicDstFrame, PicDst,
                      ChkPreview, CmdRefresh, SLevel, ChkSkin, CmbMethod};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void FrmTest::WireEvents() {
  connect(CmdOpen, &QPushButton::clicked, this, &FrmTest::CmdOpen_Click);
  connect(CmdSave, &QPushButton::clicked, this, &FrmTest::CmdSave_Click);
  connect(CmdRefresh, &QPushButton::clicked, this, &FrmTest::CmdRefresh_Click);
  // A check box's Click comes with every change of its value.
  connect(ChkSkin, &QCheckBox::toggled, this, &FrmTest::ChkSkin_Click);
  connect(ChkPreview, &QCheckBox::toggled, this, &FrmTest::ChkPreview_Click);
  // A change of the selected entry, by the user or by code, is the list's Click.
  connect(CmbMethod, &QComboBox::currentIndexChanged, this, &FrmTest::CmbMethod_Click);
  connect(SLevel, &QScrollBar::valueChanged, this, &FrmTest::SLevel_Change);
  connect(PicSrc, &PictureBox::MouseDown, this, &FrmTest::PicSrc_MouseDown);
  connect(PicSrc, &PictureBox::MouseMove, this, &FrmTest::PicSrc_MouseMove);
  // The result picture hands its mouse events to the source picture's handlers.
  connect(PicDst, &PictureBox::MouseDown, this, &FrmTest::PicSrc_MouseDown);
  connect(PicDst, &PictureBox::MouseMove, this, &FrmTest::PicSrc_MouseMove);
}

void FrmTest::Load() {
  // The first entry added is selected at once, which raises the list's Click
  // while IsReady is still false: no run at load.
  CmbMethod->addItem(QStringLiteral("使用Color Balance"));
  CmbMethod->addItem(QStringLiteral("使用Log曲线"));
  CmbMethod->addItem(QStringLiteral("使用图层组合"));
  CmbMethod->setCurrentIndex(0);
  IsReady = true;
}

void FrmTest::Unload() {
  SrcImage().DisposeResource();
  DstImage().DisposeResource();
  SrcImage_.reset();
  DstImage_.reset();
}

void FrmTest::closeEvent(QCloseEvent* event) {
  Unload();
  event->accept();
}

Cimage& FrmTest::SrcImage() {
  if (!SrcImage_) SrcImage_ = std::make_unique<Cimage>();
  return *SrcImage_;
}

Cimage& FrmTest::DstImage() {
  if (!DstImage_) DstImage_ = std::make_unique<Cimage>();
  return *DstImage_;
}

void FrmTest::CmdRefresh_Click() { Rerun(); }

void FrmTest::ChkSkin_Click() { Rerun(); }

void FrmTest::CmbMethod_Change() {
  if (IsReady) Rerun();
}

void FrmTest::CmbMethod_Click() { CmbMethod_Change(); }

void FrmTest::SLevel_Change() {
  LblInfo[0]->setText(QString::number(SLevel->value()));
  LblInfo[0]->adjustSize();
  Rerun();
}

void FrmTest::Rerun() {
  BusyCursor busy;
  try {
    RunWhitening();
  } catch (const whitening::Unavailable& failure) {
    busy.End();
    ShowUnavailable(failure);
    return;
  }
  DrawResult();
}

void FrmTest::ShowUnavailable(const whitening::Unavailable& failure) {
  QString text;
  if (const auto* library = dynamic_cast<const whitening::MissingLibrary*>(&failure))
    text = QStringLiteral("无法加载美白算法库：") + QString::fromStdString(library->file());
  else if (const auto* function = dynamic_cast<const whitening::MissingFunction*>(&failure))
    text = QStringLiteral("美白算法库中缺少函数：") + QString::fromStdString(function->function());
  else
    text = QString::fromStdString(failure.what());
  QMessageBox::critical(this, kAppTitle, text);
}

bool FrmTest::TakePicture(std::unique_ptr<Cimage> picture) {
  if (!picture || !picture->handle()) return false;
  std::unique_ptr<Cimage> copy = picture->Clone();
  if (!copy->handle()) return false;
  platform::ZeroedMemory mask(static_cast<size_t>(picture->Width()) * static_cast<size_t>(picture->Height()));
  if (mask.empty()) return false;
  SrcImage_ = std::move(picture);
  DstImage_ = std::move(copy);
  SkinMask = std::move(mask);
  return true;
}

void FrmTest::RunWhitening() {
  Cimage& src = SrcImage();
  if (!src.handle()) return;
  Cimage& dst = DstImage();
  // The library writes Width x Height mask bytes and every row of the
  // result: both must be there, or nothing runs.
  const size_t pixels = static_cast<size_t>(src.Width()) * static_cast<size_t>(src.Height());
  if (SkinMask.size() != pixels || !dst.handle() || dst.Width() != src.Width() ||
      dst.Height() != src.Height() || dst.Stride() != src.Stride())
    return;

  const int64_t start = platform::GetMilliseconds();
  if (ChkSkin->isChecked())
    library_.GetSkinRawArea(src.Pointer(), src.Width(), src.Height(), src.Stride(), SkinMask.data());
  else
    std::fill(SkinMask.begin(), SkinMask.end(), uint8_t{255});
  const auto level = static_cast<int16_t>(SLevel->value());
  switch (CmbMethod->currentIndex()) {
    case 0:
      library_.SkinWhiteningUseColorBalance(src.Pointer(), dst.Pointer(), SkinMask.data(), src.Width(),
                                            src.Height(), src.Stride(), static_cast<int16_t>(level * 15));
      break;
    case 1:
      library_.SkinWhiteningUseLogCurve(src.Pointer(), dst.Pointer(), SkinMask.data(), src.Width(),
                                        src.Height(), src.Stride(), static_cast<int16_t>(level + 1));
      break;
    default:
      library_.SkinWhiteningUseWhiteMask(src.Pointer(), dst.Pointer(), SkinMask.data(), src.Width(),
                                         src.Height(), src.Stride(), static_cast<int16_t>(level * 25));
      break;
  }
  const int64_t elapsed = platform::GetMilliseconds() - start;
  setWindowTitle(QStringLiteral("算法用时 ") + MillisecondsText(elapsed, QLocale().decimalPoint()) +
                 QStringLiteral(" ms"));
}

void FrmTest::DrawResult() {
  Cimage& dst = DstImage();
  if (ChkPreview->isChecked())
    dst.Render(PicDst->hDC(), PreviewX, PreviewY, PreviewWidth, PreviewHeight, 0, 0, dst.Width(), dst.Height());
  else
    dst.Render(PicDst->hDC(), 0, 0, dst.Width(), dst.Height(), 0, 0, dst.Width(), dst.Height());
  PicDst->Refresh();
}

namespace {

// At actual size a picture takes its image's size and is centred in its
// frame, by halves: an odd difference leaves it half a pixel off the grid.
void PlaceAtActualSize(PictureBox* frame, PictureBox* picture, const Cimage& image) {
  picture->SetWidth(static_cast<float>(image.Width()));
  picture->SetHeight(static_cast<float>(image.Height()));
  const float fw = static_cast<float>(frame->ScaleWidth());
  const float pw = static_cast<float>(picture->ScaleWidth());
  const float fh = static_cast<float>(frame->ScaleHeight());
  const float ph = static_cast<float>(picture->ScaleHeight());
  picture->Move((fw - pw) / 2.0f, (fh - ph) / 2.0f);
}

}  // namespace

void FrmTest::ChkPreview_Click() {
  Cimage& src = SrcImage();
  if (!src.hdc()) return;
  Cimage& dst = DstImage();
  PicSrc->Cls();
  PicDst->Cls();
  if (ChkPreview->isChecked()) {
    PicSrc->Move(0, 0, 600, 600);
    PicDst->Move(0, 0, 600, 600);
    platform::FitToBox(src.Width(), src.Height(), 600, 600, PreviewX, PreviewY, PreviewWidth, PreviewHeight);
    src.Render(PicSrc->hDC(), PreviewX, PreviewY, PreviewWidth, PreviewHeight, 0, 0, src.Width(), src.Height());
    dst.Render(PicDst->hDC(), PreviewX, PreviewY, PreviewWidth, PreviewHeight, 0, 0, dst.Width(), dst.Height());
  } else {
    PlaceAtActualSize(PicSrcFrame, PicSrc, src);
    PlaceAtActualSize(PicDstFrame, PicDst, dst);
    src.Render(PicSrc->hDC(), 0, 0, src.Width(), src.Height(), 0, 0, src.Width(), src.Height());
    dst.Render(PicDst->hDC(), 0, 0, dst.Width(), dst.Height(), 0, 0, dst.Width(), dst.Height());
  }
  PicSrc->Refresh();
  PicDst->Refresh();
}

// The picture is decoded into an image of its own; only a picture that was
// read whole replaces the one shown, so a file that fails loses nothing.
void FrmTest::CmdOpen_Click() {
  const QString answer = platform::ShowOpenFileDialog(this, kOpenFilter, QStringLiteral("选择图像"));
  if (!answer.isEmpty()) OpenFile(answer);
}

void FrmTest::OpenFile(const QString& path) {
  BusyCursor busy;
  try {
    auto picture = std::make_unique<Cimage>();
    if (!picture->LoadPictureFromFile(path, FitsInMemory) || !TakePicture(std::move(picture))) {
      busy.End();
      QMessageBox::critical(this, kAppTitle, QStringLiteral("不支持的图像格式。"));
      return;
    }
    try {
      RunWhitening();
    } catch (const whitening::Unavailable& failure) {
      ChkPreview_Click();  // the picture is shown, its result still the source
      busy.End();
      ShowUnavailable(failure);
      return;
    }
    ChkPreview_Click();
  } catch (const std::exception&) {
    busy.End();
    QMessageBox::critical(this, kAppTitle, QStringLiteral("不支持的图像格式。"));
  }
}

// Saves the result as the name chosen with ".png" appended. The dialog asks
// about the name as typed; a file of the final name is asked about here.
void FrmTest::CmdSave_Click() {
  int16_t filterIndex = 0;
  const QString answer = platform::ShowSaveFileDialog(this, kSaveFilter, QStringLiteral("保存图像"), filterIndex);
  if (answer.isEmpty()) return;
  const QString name = answer + QStringLiteral(".png");
  if (!DstImage().handle()) return;  // no picture: nothing to write
  if (QFileInfo::exists(name)) {
    const QString question = QFileInfo(name).fileName() + QStringLiteral(" 已存在。\n要替换它吗？");
    if (QMessageBox::question(this, kAppTitle, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes)
      return;
  }
  BusyCursor busy;
  QString reason;
  if (!DstImage().SavePictureToFile(name, &reason)) {
    busy.End();
    QMessageBox::critical(this, kAppTitle, QStringLiteral("保存图像失败。\n") + reason);
  }
}

void FrmTest::PicSrc_MouseDown(int16_t button, int16_t, float x, float y) {
  if (button != PictureBox::kLeftButton) return;
  DownX = platform::RoundToInt32(x);
  DownY = platform::RoundToInt32(y);
}

// Both pictures follow the pointer, so that the point held stays under it;
// each axis stops at 0 (the picture's edge on the frame's) and refuses a
// move past its limit (the far edges meeting).
void FrmTest::PicSrc_MouseMove(int16_t button, int16_t, float x, float y) {
  if (button != PictureBox::kLeftButton || ChkPreview->isChecked()) return;
  NewLeft = platform::RoundToInt32(static_cast<double>(PicSrc->Left()) + x - DownX);
  NewTop = platform::RoundToInt32(static_cast<double>(PicSrc->Top()) + y - DownY);
  if (PicSrc->Left() <= 0) {
    if (NewLeft > 0) {
      PicSrc->SetLeft(0);
      PicDst->SetLeft(0);
    } else if (NewLeft >= static_cast<double>(PicSrcFrame->ScaleWidth()) - PicSrc->ScaleWidth()) {
      PicSrc->SetLeft(static_cast<float>(NewLeft));
      PicDst->SetLeft(static_cast<float>(NewLeft));
    }
  }
  if (PicSrc->Top() <= 0) {
    if (NewTop > 0) {
      PicSrc->SetTop(0);
      PicDst->SetTop(0);
    } else if (NewTop >= static_cast<double>(PicSrcFrame->ScaleHeight()) - PicSrc->ScaleHeight()) {
      PicSrc->SetTop(static_cast<float>(NewTop));
      PicDst->SetTop(static_cast<float>(NewTop));
    }
  }
  // Each step shows at once; only the frames' visible areas are painted.
  PicSrcFrame->repaint();
  PicDstFrame->repaint();
}
