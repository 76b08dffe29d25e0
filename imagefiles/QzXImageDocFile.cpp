/*
 * Holds what the picture file formats share: the cached header fields, the palette, the properties
 * and the error detail. The getters call Open, which runs the format's ReadHeader until it has
 * succeeded once and then answers from the cache. A format fills the cache with SetHeader and
 * SetPaletteOwned, while TakeImageInfo fills it from a picture in memory. The palette and the
 * property set belong to this object and are deleted with it.
 */
#include "imagefiles/QzXImageDocFile.h"

#include <new>

#include "core/QzPalette.h"
#include "core/QzXImage.h"
#include "imagefiles/QzImageFileConstants.h"
#include "imagefiles/QzXImageFilePropertySet.h"

QzXImageDocFile::QzXImageDocFile() = default;

QzXImageDocFile::QzXImageDocFile(const QzXImageDocFile& other)
    : QzXDocumentFile(other), m_width(other.m_width), m_height(other.m_height),
      m_pixelMode(other.m_pixelMode), m_xDpi(other.m_xDpi), m_yDpi(other.m_yDpi),
      m_headerRead(other.m_headerRead) {
  // The copy gets its own palette and properties, since both objects delete theirs. If memory runs
  // out the pointer stays null and the copy goes on without them.
  if (other.m_palette) m_palette = new (std::nothrow) QzPalette(*other.m_palette);
  if (other.m_properties)
    m_properties = new (std::nothrow) QzXImageFilePropertySet(*other.m_properties);
}

QzXImageDocFile::~QzXImageDocFile() {
  delete m_palette;
  delete m_properties;
}

// Callers see only success, cancelled, out of memory or failed; the exact code stays in
// m_errorDetail.
int QzXImageDocFile::Fold(int code) {
  return code == QzDoc::kOk || code == QzDoc::kCancelled || code == QzDoc::kNoMemory ? code
                                                                                    : QzDoc::kFailed;
}

int QzXImageDocFile::SetError(int code) {
  m_errorDetail = code;
  return Fold(code);
}

int QzXImageDocFile::Open(QzProgress* progress) {
  // A failed read leaves the flag unset, so the next getter tries the file again. Getters come
  // through here too and so overwrite the error detail.
  if (m_headerRead) return SetError(QzDoc::kOk);
  int result = ReadHeader(progress);
  if (result == QzDoc::kOk) m_headerRead = true;
  return result;
}

int QzXImageDocFile::ReadThumbnail() { return SetError(QzDoc::kFailed); }

void QzXImageDocFile::FitThumbnailRect(QzRect* rect) {
  QzXImage* image = GetImage();
  if (!rect || !image || image->GetWidth() < 1 || image->GetHeight() < 1) return;
  double ratio = static_cast<double>(image->GetWidth()) / image->GetHeight();
  // The rectangle's width serves as the box side for both shapes. A 200 x 100 picture in a 100 x
  // 100 rectangle has ratio 2, is fitted to 100 x 50, and the rectangle is deflated by 0 and 25.
  int d = rect->Width();
  int fittedWidth, fittedHeight;
  if (ratio >= 1) {
    fittedWidth = d;
    fittedHeight = static_cast<int>(d / ratio);
  } else {
    fittedWidth = static_cast<int>(d * ratio);
    fittedHeight = d;
  }
  rect->Deflate(static_cast<int16_t>((d - fittedWidth) / 2),
                static_cast<int16_t>((rect->Height() - fittedHeight) / 2));
}

int QzXImageDocFile::GetResolution(int count, int16_t* xy) const {
  if (count < 1 || !xy) return 0;
  xy[0] = m_xDpi;
  xy[1] = m_yDpi;
  return 1;
}

int QzXImageDocFile::CanStoreMode(int mode, int* nearest) const {
  switch (mode) {
    case QzDoc::kModeGray:
    case QzDoc::kModeRgb:
      if (nearest) *nearest = mode;
      return 1;
    case QzDoc::kModeBilevel:
    case QzDoc::kModeGray4:
      if (nearest) *nearest = QzDoc::kModeGray;
      return 0;
    default:
      if (nearest) *nearest = QzDoc::kModeRgb;
      return 0;
  }
}

int QzXImageDocFile::GetWidth() {
  Open(nullptr);
  return m_width;
}

int QzXImageDocFile::GetHeight() {
  Open(nullptr);
  return m_height;
}

int QzXImageDocFile::GetPixelMode() {
  Open(nullptr);
  return m_pixelMode;
}

QzPalette* QzXImageDocFile::GetPalette() {
  Open(nullptr);
  return m_palette;
}

int QzXImageDocFile::TakeImageInfo(QzXImage* image) {
  if (!image) return 0;
  m_width = static_cast<int16_t>(image->GetWidth());
  m_height = static_cast<int16_t>(image->GetHeight());
  m_pixelMode = image->GetPixelType();
  SetPaletteOwned(image->GetPalette() ? new (std::nothrow) QzPalette(*image->GetPalette()) : nullptr);
  m_xDpi = m_yDpi = static_cast<int16_t>(image->GetResolution());
  // Marks the header as known, so later getters return the picture's values and do not read the
  // file over them.
  m_headerRead = true;
  return 1;
}

void QzXImageDocFile::SetPropertySet(QzXImageFilePropertySet* set) {
  // Setting the set already held must not delete it. Otherwise ownership passes to this object.
  if (set == m_properties) return;
  delete m_properties;
  m_properties = set;
}

QzXImageFileProperty* QzXImageDocFile::GetProperty(uint32_t id) const {
  if (!m_properties) return nullptr;
  return m_properties->Find(id == QzProp::kShotDate ? QzProp::kDateTimeOriginal : id);
}

int QzXImageDocFile::SetProperty(uint32_t id, int type, uint32_t count, const void* data) {
  if (!m_properties) {
    m_properties = new (std::nothrow) QzXImageFilePropertySet;
    if (!m_properties) return QzProp::kNoMemory;
  }
  return m_properties->SetValue(id, type, count, data);
}

// Values are narrowed to 16 bits unchecked, so the caller must have checked their range. The
// header does not count as read until Open sees success.
void QzXImageDocFile::SetHeader(int width, int height, int pixelMode, int xDpi, int yDpi) {
  m_width = static_cast<int16_t>(width);
  m_height = static_cast<int16_t>(height);
  m_pixelMode = pixelMode;
  m_xDpi = static_cast<int16_t>(xDpi);
  m_yDpi = static_cast<int16_t>(yDpi);
}

void QzXImageDocFile::SetPaletteOwned(QzPalette* palette) {
  if (palette == m_palette) return;
  delete m_palette;
  m_palette = palette;
}

QzXImageDocFile::HeaderFields QzXImageDocFile::TakeHeaderFields() {
  HeaderFields fields{m_width, m_height, m_pixelMode, m_palette, m_xDpi, m_yDpi, m_headerRead};
  m_palette = nullptr;  // the saved fields hold it until they are put back
  return fields;
}

// Deletes a palette set in the meantime and takes back the saved one, so restore a given set of
// fields only once.
void QzXImageDocFile::RestoreHeaderFields(const HeaderFields& fields) {
  SetPaletteOwned(fields.palette);
  m_width = fields.width;
  m_height = fields.height;
  m_pixelMode = fields.pixelMode;
  m_xDpi = fields.xDpi;
  m_yDpi = fields.yDpi;
  m_headerRead = fields.headerRead;
}
