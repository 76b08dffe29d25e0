// The metadata of one picture file as a list of typed properties in the order
// they were read or added. The set owns its properties; copies are deep. The
// origin tag says which reader filled the set, which decides how a writer puts
// it back (picture-information segment, Exif block of a JPEG, Exif of a TIFF).
#pragma once

#include <cstdint>

#include "imagefiles/docfiles/QzXImageFileProperty.h"

class QzXImageFilePropertySet
{
public:
    QzXImageFilePropertySet() = default;
    QzXImageFilePropertySet(const QzXImageFilePropertySet& other);
    QzXImageFilePropertySet& operator=(const QzXImageFilePropertySet&) = delete;
    virtual ~QzXImageFilePropertySet();

    virtual uint32_t GetOriginTag() const { return m_origin; }
    virtual void SetOriginTag(uint32_t tag) { m_origin = tag; }
    virtual QzXImageFileProperty* GetFirst() const { return m_first; }
    // The property after p; null for null or after the last.
    virtual QzXImageFileProperty* GetNext(const QzXImageFileProperty* p) const;
    virtual QzXImageFileProperty* GetLast() const { return m_last; }
    // The first property with that id in list order, or null.
    virtual QzXImageFileProperty* Find(uint32_t id) const;
    virtual void SetFirst(QzXImageFileProperty* p) { m_first = p; }
    // Appends p (the set owns it from then on); nothing for null.
    virtual void Add(QzXImageFileProperty* p);
    // Unlinks p; the caller owns it again. Nothing for null.
    virtual void Remove(QzXImageFileProperty* p);
    virtual void SetLast(QzXImageFileProperty* p) { m_last = p; }
    // Defines (or redefines in place) the property id and stores data by its
    // storage class: 0 or the setter's code; -1 when the type and count give no
    // storage (the property then stays defined without a value); 2 when a new
    // property cannot be allocated.
    virtual int SetValue(uint32_t id, int type, uint32_t count, const void* data);

private:
    QzXImageFileProperty* m_first = nullptr;  // list ends, insertion order
    QzXImageFileProperty* m_last = nullptr;
    uint32_t m_origin = 0;  // QzProp::kOrigin*
};
