/*
 * Keeps one typed value together with its place in a doubly linked set. Define comes first: it
 * derives the storage class from type and count, and the setters and getters then accept only that
 * class. ClearValue drops the value but keeps the definition, so a setter can clear first and
 * still test the class. Linking and unlinking update the neighbours and the set's two ends
 * together, so the list stays whole whichever property leaves it.
 */
#include "imagefiles/docfiles/QzXImageFileProperty.h"

#include <cstring>
#include <limits>
#include <new>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"

namespace {

// A buffer of n value bytes and the NUL behind them, or null. Byte sizes come
// from counts read out of files, so the + 1 is checked.
uint8_t* NewBuffer(size_t n) {
    if (n >= std::numeric_limits<size_t>::max()) return nullptr;
    return new (std::nothrow) uint8_t[n + 1];
}

}  // namespace

// The 0 for an unknown type carries on into Define, which then gets a byte size of 0 and picks no
// storage, so no setter accepts a value.
size_t QzXImageFileProperty::ElementSizeOf(int type) {
    switch (type) {
    case QzProp::kByte:
    case QzProp::kAscii:
    case QzProp::kSByte:
    case QzProp::kUndefined:
        return 1;
    case QzProp::kShort:
    case QzProp::kSShort:
        return 2;
    case QzProp::kLong:
    case QzProp::kSLong:
    case QzProp::kFloat:
        return 4;
    case QzProp::kRational:
    case QzProp::kSRational:
    case QzProp::kDouble:
        return 8;
    default:
        return 0;
    }
}

QzXImageFileProperty::QzXImageFileProperty(const QzXImageFileProperty& other)
    : m_id(other.m_id),
      m_type(other.m_type),
      m_count(other.m_count),
      m_byte(other.m_byte),
      m_short(other.m_short),
      m_long(other.m_long),
      m_data(other.m_data),
      m_storage(other.m_storage),
      m_hasValue(other.m_hasValue),
      m_ownsData(other.m_ownsData),
      m_fileOffset(other.m_fileOffset),
      m_fileLength(other.m_fileLength) {
    // The initializer list has copied the other's pointer; an owned buffer must be replaced here,
    // or both destructors would free it. The links are not in that list and stay null.
    if (other.m_ownsData && other.m_data) {
        // A copy that cannot get its own buffer keeps no data rather than sharing.
        size_t n = other.GetByteSize();
        m_data = NewBuffer(n);
        if (m_data) {
            std::memcpy(m_data, other.m_data, n + 1);
        } else {
            // Id, type, count and storage class survive, but with no value set the getters answer
            // kWrongStorage.
            m_ownsData = false;
            m_hasValue = false;
        }
    }
}

QzXImageFileProperty::~QzXImageFileProperty() {
    // Deleting a linked property takes it out of its set, so no neighbour or list end keeps a
    // pointer to it. When the set's destructor has unlinked it already, this does nothing.
    Unlink();
    ClearValue();
}

size_t QzXImageFileProperty::GetElementSize() const { return ElementSizeOf(m_type); }

size_t QzXImageFileProperty::GetByteSize() const {
    // At most 8 x 0xFFFFFFFF: fits size_t on every platform we build for.
    return GetElementSize() * static_cast<size_t>(m_count);
}

size_t QzXImageFileProperty::Define(uint32_t id, int type, uint32_t count) {
    ClearValue();
    m_id = id;
    m_type = type;
    m_count = count;
    size_t n = GetByteSize();
    // One kShort gives n = 2 and storage class 2. Two kShort give n = 4 but go to the buffer
    // because the count is not 1, as do a single kAscii and a single kRational (n = 8). A count of
    // 0 gets no storage.
    if (n < 1)
        m_storage = QzProp::kStorageNone;
    else if (count != 1 || type == QzProp::kAscii || n == 8)
        m_storage = QzProp::kStorageBuffer;
    else
        m_storage = static_cast<int>(n);
    return n;
}

int QzXImageFileProperty::SetByte(uint8_t value) {
    ClearValue();
    if (m_storage != QzProp::kStorageByte) return QzProp::kWrongStorage;
    m_byte = value;
    m_hasValue = true;
    return QzProp::kOk;
}

int QzXImageFileProperty::SetShort(uint16_t value) {
    ClearValue();
    if (m_storage != QzProp::kStorageShort) return QzProp::kWrongStorage;
    m_short = value;
    m_hasValue = true;
    return QzProp::kOk;
}

int QzXImageFileProperty::SetLong(uint32_t value) {
    ClearValue();
    if (m_storage != QzProp::kStorageLong) return QzProp::kWrongStorage;
    m_long = value;
    m_hasValue = true;
    return QzProp::kOk;
}

// Needs Define first, which fixes how many bytes are read from src. src must not point into this
// property's own buffer, which is freed before the copy. A null src gives a zero-filled value.
int QzXImageFileProperty::SetData(const void* src) {
    ClearValue();
    if (m_storage != QzProp::kStorageBuffer) return QzProp::kWrongStorage;
    size_t n = GetByteSize();
    if (n < 1) return QzProp::kOk;
    uint8_t* buffer = NewBuffer(n);
    if (!buffer) return QzProp::kNoMemory;
    if (src)
        std::memcpy(buffer, src, n);
    else
        std::memset(buffer, 0, n);
    buffer[n] = 0;
    m_data = buffer;
    m_ownsData = true;
    m_hasValue = true;
    return QzProp::kOk;
}

int QzXImageFileProperty::GetByte(uint8_t* out) const {
    if (!m_hasValue || m_storage != QzProp::kStorageByte) return QzProp::kWrongStorage;
    *out = m_byte;
    return QzProp::kOk;
}

int QzXImageFileProperty::GetShort(uint16_t* out) const {
    if (!m_hasValue || m_storage != QzProp::kStorageShort) return QzProp::kWrongStorage;
    *out = m_short;
    return QzProp::kOk;
}

int QzXImageFileProperty::GetLong(uint32_t* out) const {
    if (!m_hasValue || m_storage != QzProp::kStorageLong) return QzProp::kWrongStorage;
    *out = m_long;
    return QzProp::kOk;
}

// The pointer handed out is the property's own buffer: it is valid until the next Define, setter,
// ClearValue or destruction, and the caller must not free it.
int QzXImageFileProperty::GetData(const uint8_t** out) const {
    if (!m_hasValue || m_storage != QzProp::kStorageBuffer) return QzProp::kWrongStorage;
    *out = m_data;
    return QzProp::kOk;
}

// A kSByte holding -1 comes out as 255. A single kFloat shares the 4-byte class, so its raw bits
// come out, not its numeric value.
int QzXImageFileProperty::GetInteger(uint32_t* out) const {
    if (!m_hasValue || m_count != 1) return QzProp::kWrongStorage;
    switch (m_storage) {
    case QzProp::kStorageByte:
        *out = m_byte;
        return QzProp::kOk;
    case QzProp::kStorageShort:
        *out = m_short;
        return QzProp::kOk;
    case QzProp::kStorageLong:
        *out = m_long;
        return QzProp::kOk;
    default:
        return QzProp::kWrongStorage;
    }
}

void QzXImageFileProperty::LinkInto(QzXImageFilePropertySet* set) {
    // Must run before GetLast is read: if this property were already the last of the same set, it
    // would otherwise become its own predecessor. Linking again into the same set thus moves it to
    // the end.
    Unlink();
    if (!set) return;
    m_set = set;
    m_prev = set->GetLast();
    m_next = nullptr;
    if (m_prev)
        m_prev->m_next = this;
    else
        set->SetFirst(this);
    set->SetLast(this);
}

void QzXImageFileProperty::Unlink() {
    if (!m_set) return;
    if (m_prev)
        m_prev->m_next = m_next;
    else
        m_set->SetFirst(m_next);
    if (m_next)
        m_next->m_prev = m_prev;
    else
        m_set->SetLast(m_prev);
    m_prev = m_next = nullptr;
    m_set = nullptr;
}

void QzXImageFileProperty::ClearValue() {
    if (m_ownsData) delete[] m_data;
    m_data = nullptr;
    m_ownsData = false;
    m_hasValue = false;
    m_byte = 0;
    m_short = 0;
    m_long = 0;
}

void QzXImageFileProperty::GetFileLocation(uint64_t* offset, uint32_t* length) const {
    if (offset) *offset = m_fileOffset;
    if (length) *length = m_fileLength;
}

void QzXImageFileProperty::SetFileLocation(uint64_t offset, uint32_t length) {
    m_fileOffset = offset;
    m_fileLength = length;
}

bool QzXImageFileProperty::CopyValueBytes(std::vector<uint8_t>* out) const {
    out->clear();
    if (!m_hasValue) return false;
    switch (m_storage) {
    case QzProp::kStorageByte:
        out->push_back(m_byte);
        return true;
    case QzProp::kStorageShort:
        out->resize(sizeof m_short);
        std::memcpy(out->data(), &m_short, sizeof m_short);
        return true;
    case QzProp::kStorageLong:
        out->resize(sizeof m_long);
        std::memcpy(out->data(), &m_long, sizeof m_long);
        return true;
    case QzProp::kStorageBuffer:
        if (!m_data) return false;
        // The extra NUL behind the buffer is not part of the value and is left out.
        out->assign(m_data, m_data + GetByteSize());
        return true;
    default:
        return false;
    }
}
