// One typed picture property: an Exif tag, a maker-note value or a key of the
// picture-information segment. A property keeps the TIFF field type and count of
// a directory entry, so Exif directories move in and out of a property set
// without conversion. Single values of 1, 2 or 4 bytes are kept inline; anything
// else (counts other than 1, texts, 8-byte values) lives in an owned buffer with
// one extra NUL byte so texts can be read in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class QzXImageFilePropertySet;

class QzXImageFileProperty
{
public:
    QzXImageFileProperty() = default;
    // Copies the definition, the value (duplicating an owned buffer) and the file
    // location; the copy is not linked into any set.
    QzXImageFileProperty(const QzXImageFileProperty& other);
    QzXImageFileProperty& operator=(const QzXImageFileProperty&) = delete;
    virtual ~QzXImageFileProperty();

    // Clears the value, sets id, type and count and picks the storage class.
    // Returns the byte size (element size x count).
    virtual size_t Define(uint32_t id, int type, uint32_t count);
    virtual uint32_t GetId() const { return m_id; }
    virtual int GetType() const { return m_type; }
    virtual uint32_t GetCount() const { return m_count; }
    virtual size_t GetElementSize() const;
    virtual size_t GetByteSize() const;
    virtual int GetStorageClass() const { return m_storage; }

    // Setters clear the old value first; a setter of the wrong storage class
    // answers 11 and leaves the property without a value.
    virtual int SetByte(uint8_t value);
    virtual int SetShort(uint16_t value);
    virtual int SetLong(uint32_t value);
    // Copies GetByteSize() bytes from src into an owned buffer; 2 when out of memory.
    virtual int SetData(const void* src);

    // 0 and the value, or 11 when no value is set or the storage class differs.
    virtual int GetByte(uint8_t* out) const;
    virtual int GetShort(uint16_t* out) const;
    virtual int GetLong(uint32_t* out) const;
    virtual int GetData(const uint8_t** out) const;
    // A set single inline value widened without sign; else 11.
    virtual int GetInteger(uint32_t* out) const;
    // Every byte of the value in host order, inline values too; false when
    // the property has no value.
    bool CopyValueBytes(std::vector<uint8_t>* out) const;

    // Appends the property to the end of set (leaving any set it was in first).
    virtual void LinkInto(QzXImageFilePropertySet* set);
    // Takes the property out of its set, mending the neighbours and the ends.
    virtual void Unlink();
    virtual QzXImageFileProperty* GetNext() const { return m_next; }
    virtual void ClearValue();

    // Where the value lay in the file it was read from (0, 0 when not recorded).
    void GetFileLocation(uint64_t* offset, uint32_t* length) const;
    void SetFileLocation(uint64_t offset, uint32_t length);

    QzXImageFileProperty* GetPrevious() const { return m_prev; }
    QzXImageFilePropertySet* GetSet() const { return m_set; }

    // Element size in bytes of a TIFF field type; 0 for unknown types.
    static size_t ElementSizeOf(int type);

private:
    friend class QzXImageFilePropertySet;

    QzXImageFileProperty* m_prev = nullptr;  // neighbours in the owning set
    QzXImageFileProperty* m_next = nullptr;
    QzXImageFilePropertySet* m_set = nullptr;  // owning set, null when not linked
    uint32_t m_id = 0;
    int m_type = 0;
    uint32_t m_count = 0;
    uint8_t m_byte = 0;         // inline value of storage class 1
    uint16_t m_short = 0;       // inline value of storage class 2
    uint32_t m_long = 0;        // inline value of storage class 4
    uint8_t* m_data = nullptr;  // buffer of byte size + 1 bytes, storage class 5
    int m_storage = 0;
    bool m_hasValue = false;
    bool m_ownsData = false;
    uint64_t m_fileOffset = 0;
    uint32_t m_fileLength = 0;
};
