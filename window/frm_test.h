// FrmTest: the tool's only window. Two 600 x 600 viewports show the source
// picture and the whitened result side by side; the bottom row holds the
// commands, the display and skin switches, the level slider and the method
// list.
#pragma once

#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>

#include "image/cimage.h"
#include "whitening/whitening.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class PictureBox;

class FrmTest : public QWidget {
  Q_OBJECT

 public:
  // The window calls the whitening functions of `library`.
  explicit FrmTest(whitening::Library& library = whitening::Velarix(), QWidget* parent = nullptr);
  ~FrmTest() override;

  // Fills the method list and arms it; run once, before the window is shown.
  void Load();

 protected:
  void closeEvent(QCloseEvent* event) override;

  // Builds the mask and whitens SrcImage into DstImage; does nothing while no
  // picture is loaded.
  virtual void RunWhitening();
  // Redraws the result picture only.
  virtual void DrawResult();

  // The two images; a use while empty puts a new empty image in place.
  Cimage& SrcImage();
  Cimage& DstImage();
  const platform::ZeroedMemory& Mask() const { return SkinMask; }

  // Opens the picture file at `path`: reads it, whitens and shows it, or
  // says why not. The open command's work after its dialog.
  void OpenFile(const QString& path);

  // Makes `picture` the source, a copy of it the result, and sizes the mask
  // for it. Nothing changes unless the picture holds a buffer and the copy
  // and the mask can be had.
  bool TakePicture(std::unique_ptr<Cimage> picture);

 private:
  void CreateControls();
  void WireEvents();
  void Unload();
  // Runs the whitening and redraws the result; a whitening library that
  // cannot be had is reported and changes nothing.
  void Rerun();
  void ShowUnavailable(const whitening::Unavailable& failure);

  void CmdOpen_Click();
  void CmdSave_Click();
  void CmdRefresh_Click();
  void ChkSkin_Click();
  void ChkPreview_Click();
  void CmbMethod_Change();
  void CmbMethod_Click();
  void SLevel_Change();
  void PicSrc_MouseDown(int16_t button, int16_t shift, float x, float y);
  void PicSrc_MouseMove(int16_t button, int16_t shift, float x, float y);

  PictureBox* PicSrcFrame = nullptr;
  PictureBox* PicSrc = nullptr;
  PictureBox* PicDstFrame = nullptr;
  PictureBox* PicDst = nullptr;
  QPushButton* CmdOpen = nullptr;
  QPushButton* CmdSave = nullptr;
  QPushButton* CmdRefresh = nullptr;
  QCheckBox* ChkPreview = nullptr;
  QScrollBar* SLevel = nullptr;
  // A control array with the members 0 (the level) and 2 (the slider's
  // caption); there is no member 1.
  std::map<int, QLabel*> LblInfo;
  QLabel* Label1 = nullptr;
  QComboBox* CmbMethod = nullptr;
  QCheckBox* ChkSkin = nullptr;

  whitening::Library& library_;
  std::unique_ptr<Cimage> SrcImage_;
  std::unique_ptr<Cimage> DstImage_;
  // One byte per pixel, rows of Width bytes, top row first.
  platform::ZeroedMemory SkinMask;
  int32_t PreviewX = 0;
  int32_t PreviewY = 0;
  int32_t PreviewWidth = 0;
  int32_t PreviewHeight = 0;
  int32_t DownX = 0;
  int32_t DownY = 0;
  int32_t NewLeft = 0;
  int32_t NewTop = 0;
  bool IsReady = false;
};
