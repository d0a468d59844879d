/* Saves the X screen, or one window of it, as an RGB PNG.
 * Usage: x_screenshot OUT.png [WINDOW-ID] */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

/* Returns 1 when the PNG is written and closed, 0 on any failure after releasing what it opened. */
static int save_png(const char* path, XImage* image, int width, int height) {
    FILE* file = fopen(path, "wb");
    if (!file) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png ? png_create_info_struct(png) : NULL;
    unsigned char* row = malloc((size_t)width * 3);
    /* libpng reports errors by jumping back to this setjmp, which then returns nonzero and sends
       control through the same cleanup. */
    if (!png || !info || !row || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        free(row);
        fclose(file);
        return 0;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            /* The shifts take red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7 of
               the pixel value. */
            row[x * 3 + 0] = (unsigned char)((pixel & image->red_mask) >> 16);
            row[x * 3 + 1] = (unsigned char)((pixel & image->green_mask) >> 8);
            row[x * 3 + 2] = (unsigned char)(pixel & image->blue_mask);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    free(row);
    return fclose(file) == 0;
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: %s OUT.png [WINDOW-ID]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x_screenshot: cannot open the display\n");
        return 1;
    }
    /* strtoul with base 0 accepts the id in decimal, 0x-prefixed hex or octal. */
    Window window = argc == 3 ? (Window)strtoul(argv[2], NULL, 0) : DefaultRootWindow(display);
    XWindowAttributes attributes;
    XImage* image = NULL;
    /* When this fails image stays NULL, so ok short-circuits and the unset attributes are never
       read. */
    if (XGetWindowAttributes(display, window, &attributes))
        image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    int ok = image && save_png(argv[1], image, attributes.width, attributes.height);
    if (image) XDestroyImage(image);
    XCloseDisplay(display);
    if (!ok) fprintf(stderr, "x_screenshot: cannot write %s\n", argv[1]);
    return ok ? 0 : 1;
}
