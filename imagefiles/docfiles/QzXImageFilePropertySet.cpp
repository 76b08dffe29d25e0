/*
 * Owns a linked list of properties and stores values in it by id. The links live in the
 * properties, so adding and removing go through their LinkInto and Unlink, which call back to set
 * the list ends. SetValue ties the two classes together: find or create, define, then call the
 * setter that matches the storage class.
 */
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"

#include <cstring>
#include <new>

#include "imagefiles/docfiles/QzImageFileConstants.h"

QzXImageFilePropertySet::QzXImageFilePropertySet(const QzXImageFilePropertySet& other)
    : m_origin(other.m_origin) {
    for (const QzXImageFileProperty* p = other.m_first; p; p = p->GetNext()) {
        // LinkInto appends, so the copy keeps the order. A property that cannot be allocated is
        // left out, and the copy is then shorter.
        auto* copy = new (std::nothrow) QzXImageFileProperty(*p);
        if (copy) copy->LinkInto(this);
    }
}

QzXImageFilePropertySet::~QzXImageFilePropertySet() {
    // Unlink moves m_first on to the next property, which is what ends this loop.
    while (QzXImageFileProperty* p = m_first) {
        p->Unlink();
        delete p;
    }
}

QzXImageFileProperty* QzXImageFilePropertySet::GetNext(const QzXImageFileProperty* p) const {
    return p ? p->GetNext() : nullptr;
}

QzXImageFileProperty* QzXImageFilePropertySet::Find(uint32_t id) const {
    for (QzXImageFileProperty* p = m_first; p; p = p->GetNext())
        if (p->GetId() == id) return p;
    return nullptr;
}

void QzXImageFilePropertySet::Add(QzXImageFileProperty* p) {
    if (p) p->LinkInto(this);
}

void QzXImageFilePropertySet::Remove(QzXImageFileProperty* p) {
    if (p && p->GetSet() == this) p->Unlink();
}

int QzXImageFilePropertySet::SetValue(uint32_t id, int type, uint32_t count, const void* data) {
    QzXImageFileProperty* p = Find(id);
    if (!p) {
        p = new (std::nothrow) QzXImageFileProperty;
        if (!p) return QzProp::kNoMemory;
        p->LinkInto(this);
    }
    // Redefining drops the old value, so if the setter then fails the property stays in the set
    // without one.
    p->Define(id, type, count);
    // Inline values from a null pointer read as zero, like a buffer from null.
    static const uint8_t kZeros[8] = {};
    if (!data && p->GetStorageClass() != QzProp::kStorageBuffer) data = kZeros;
    switch (p->GetStorageClass()) {
    case QzProp::kStorageByte: {
        uint8_t v;
        // memcpy lets data be unaligned; the bytes must be in host order.
        std::memcpy(&v, data, sizeof v);
        return p->SetByte(v);
    }
    case QzProp::kStorageShort: {
        uint16_t v;
        std::memcpy(&v, data, sizeof v);
        return p->SetShort(v);
    }
    case QzProp::kStorageLong: {
        uint32_t v;
        std::memcpy(&v, data, sizeof v);
        return p->SetLong(v);
    }
    case QzProp::kStorageBuffer:
        return p->SetData(data);
    default:
        return QzProp::kUndefinedType;
    }
}
