/* The library's single export marker.
 *
 * The library is built with hidden visibility, so only declarations carrying VK_API reach the
 * dynamic symbol table. Routines of the NURBS library are additionally wrapped in
 * VK_EXTERN_C_BEGIN / VK_EXTERN_C_END so that they keep their bare C names.
 * This header is valid C and C++. */
#ifndef VK_PLATFORM_EXPORT_H
#define VK_PLATFORM_EXPORT_H

#if defined(VK_STATIC_BUILD)
#define VK_API
#elif defined(__GNUC__)
#define VK_API __attribute__((visibility("default")))
#else
#define VK_API
#endif

/* Inline member templates of exported classes (converting constructors and the like) carry
 * VK_LOCAL: each program instantiates its own copy, so the library's dynamic symbol table does
 * not depend on which of them the optimiser happened to inline. */
#if defined(__GNUC__) && !defined(VK_STATIC_BUILD)
#define VK_LOCAL __attribute__((visibility("hidden")))
#else
#define VK_LOCAL
#endif

#ifdef __cplusplus
#define VK_EXTERN_C_BEGIN extern "C" {
#define VK_EXTERN_C_END }
#else
#define VK_EXTERN_C_BEGIN
#define VK_EXTERN_C_END
#endif

#endif
