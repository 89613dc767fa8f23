/* velarix.h: the whitening library's contract. Quillane loads libvelarix.so
 * by name and calls these four functions; a library of your own that keeps
 * this contract can take its place.
 *
 * Pixels: 3 bytes per pixel in the order blue, green, red; rows from top to
 * bottom, `stride` bytes apart (3 * width rounded up to a multiple of 4); the
 * bytes after a row's last pixel are not part of the picture.
 * Mask: width * height bytes, one per pixel, rows of exactly `width` bytes,
 * top row first. 255 lets a pixel change fully, 0 keeps it as it is.
 *
 * Every function checks its arguments first: a null pointer, a width or
 * height <= 0 or a stride below 3 * width returns -1 without reading or
 * writing anything. A strength outside its method's range is clamped to it.
 * Otherwise the function returns 0 when its work is done. No function writes
 * the source, the row padding or anything outside the rows and the mask,
 * reads the result's earlier content, or keeps anything between calls; all
 * are safe to call from any thread.
 */
#ifndef VELARIX_H
#define VELARIX_H

#include <stdint.h>

#if defined(VELARIX_BUILD)
#define VELARIX_API __attribute__((visibility("default")))
#else
#define VELARIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Writes every one of the width * height mask bytes: a skin score from 0
 * (not skin) to 255 (skin), feathered at the edges of skin regions. */
VELARIX_API int32_t GetSkinRawArea(const uint8_t* src, int32_t width, int32_t height,
                                   int32_t stride, uint8_t* mask);

/* The three whitening methods: write every pixel of `dst` from `src`, `mask`
 * and `strength` alone. `src` and `dst` share width, height and stride.
 * Strength ranges: colour balance 15..120, log curve 2..9, white mask
 * (a white layer in soft-light mode) 25..200. */
VELARIX_API int32_t SkinWhiteningUseColorBalance(const uint8_t* src, uint8_t* dst,
                                                 const uint8_t* mask, int32_t width,
                                                 int32_t height, int32_t stride,
                                                 int32_t strength);
VELARIX_API int32_t SkinWhiteningUseLogCurve(const uint8_t* src, uint8_t* dst,
                                             const uint8_t* mask, int32_t width, int32_t height,
                                             int32_t stride, int32_t strength);
VELARIX_API int32_t SkinWhiteningUseWhiteMask(const uint8_t* src, uint8_t* dst,
                                              const uint8_t* mask, int32_t width, int32_t height,
                                              int32_t stride, int32_t strength);

#ifdef __cplusplus
}
#endif

#endif /* VELARIX_H */
