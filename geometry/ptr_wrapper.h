/* vKPtrWrapper<T*>: the single owning pointer in which the geometry model hands out the objects
 * it makes (clones, transformed and mirrored copies, reversals, offsets, factory results).
 *
 * Ownership moves on every copy, from a const source too: there is never a second owner, and an
 * empty wrapper is how a making method says that it made nothing. The object is deleted through
 * its virtual destructor. Each geometry header that names an instance declares it extern, and
 * that class's source instantiates and exports it. */
#ifndef VK_GEOMETRY_PTR_WRAPPER_H
#define VK_GEOMETRY_PTR_WRAPPER_H

#include <type_traits>

#include "platform/export.h"

template <typename Pointer>
class vKPtrWrapper;

template <typename T>
class VK_API vKPtrWrapper<T*> {
public:
    // Holds nothing.
    vKPtrWrapper() : m_pointer(nullptr) {}
    // Takes ownership of object (null allowed).
    explicit vKPtrWrapper(T* object) : m_pointer(object) {}
    // Takes the source's object and leaves the source empty, const or not.
    vKPtrWrapper(const vKPtrWrapper& source) : m_pointer(source.Take()) {}
    // The same from a wrapper of a derived class.
    template <typename D, typename = std::enable_if_t<std::is_convertible_v<D*, T*>>>
    VK_LOCAL vKPtrWrapper(const vKPtrWrapper<D*>& source) : m_pointer(source.Take()) {}

    // Deletes the object held, if any.
    ~vKPtrWrapper() { delete m_pointer; }

    // Takes the source's object first and only then deletes the old one, so that assigning an
    // object's own member wrapper to the wrapper that holds the object is safe. Assigning a
    // wrapper to itself changes nothing.
    vKPtrWrapper& operator=(const vKPtrWrapper& source) {
        if (&source != this) {
            Replace(source.Take());
        }
        return *this;
    }
    template <typename D, typename = std::enable_if_t<std::is_convertible_v<D*, T*>>>
    VK_LOCAL vKPtrWrapper& operator=(const vKPtrWrapper<D*>& source) {
        Replace(source.Take());
        return *this;
    }

    T* Get() const { return m_pointer; }
    T& operator*() const { return *m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }
    bool IsNull() const { return m_pointer == nullptr; }
    // Hands the object to the caller, who owns it from then on; the wrapper becomes empty.
    T* Release() { return Take(); }
    // Deletes the object held and takes object instead.
    void Reset(T* object = nullptr) {
        if (object != m_pointer) {
            Replace(object);
        }
    }

private:
    template <typename Pointer>
    friend class vKPtrWrapper;

    T* Take() const {
        T* const taken = m_pointer;
        m_pointer = nullptr;
        return taken;
    }
    void Replace(T* object) {
        T* const old = m_pointer;
        m_pointer = object;
        delete old;
    }

    // Mutable because ownership leaves a const source on copy.
    mutable T* m_pointer;
};

#endif
