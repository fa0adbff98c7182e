/*
 * Counts the pictures a program hands to its host window, for the
 * whole-program comparison: loaded with LD_PRELOAD, it adds one to a 64-bit
 * counter in the file PRESENT_COUNT_FILE names for every picture put on the
 * window, whichever way the program puts it: SDL_RenderPresent,
 * SDL_UpdateWindowSurface(Rects) (ffplay, vix2's converting path),
 * XShmPutImage and XPutImage (mpv --vo=x11), xcb_shm_put_image and
 * xcb_put_image (vix2's shared frame buffer). A picture may take several
 * puts, one for each rectangle that changed: calls less than 2 ms after
 * the one before belong to the same picture. The calls are passed on
 * unchanged.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static volatile int64_t* sCounter;
static int64_t sLastCall;

static const int64_t kSamePicture = 2000000;

static int64_t
Now(void)
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

static void
Count(void)
{
	if (sCounter == NULL) {
		const char* path = getenv("PRESENT_COUNT_FILE");
		int fd = path != NULL ? open(path, O_RDWR) : -1;
		if (fd < 0)
			return;
		void* mapped = mmap(NULL, sizeof(int64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
		close(fd);
		if (mapped == MAP_FAILED)
			return;
		sCounter = mapped;
	}
	int64_t now = Now();
	int64_t last = __atomic_exchange_n(&sLastCall, now, __ATOMIC_RELAXED);
	if (now - last >= kSamePicture)
		__atomic_add_fetch(sCounter, 1, __ATOMIC_RELAXED);
}

#define REAL(name, type) \
	static type real; \
	if (real == NULL) \
		real = (type)dlsym(RTLD_NEXT, name);

typedef void (*RenderPresent)(void*);
typedef int (*UpdateSurface)(void*);
typedef int (*UpdateSurfaceRects)(void*, const void*, int);

void
SDL_RenderPresent(void* renderer)
{
	REAL("SDL_RenderPresent", RenderPresent);
	real(renderer);
	Count();
}

int
SDL_UpdateWindowSurface(void* window)
{
	REAL("SDL_UpdateWindowSurface", UpdateSurface);
	int result = real(window);
	Count();
	return result;
}

int
SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count)
{
	REAL("SDL_UpdateWindowSurfaceRects", UpdateSurfaceRects);
	int result = real(window, rects, count);
	Count();
	return result;
}

typedef int (*PutImage)(void*, unsigned long, void*, void*, int, int, int, int, unsigned int,
	unsigned int);

int
XPutImage(void* display, unsigned long drawable, void* gc, void* image, int sourceX, int sourceY,
	int x, int y, unsigned int width, unsigned int height)
{
	REAL("XPutImage", PutImage);
	int result = real(display, drawable, gc, image, sourceX, sourceY, x, y, width, height);
	Count();
	return result;
}

typedef int (*ShmPutImage)(void*, unsigned long, void*, void*, int, int, int, int, unsigned int,
	unsigned int, int);

int
XShmPutImage(void* display, unsigned long drawable, void* gc, void* image, int sourceX,
	int sourceY, int x, int y, unsigned int width, unsigned int height, int sendEvent)
{
	REAL("XShmPutImage", ShmPutImage);
	int result
		= real(display, drawable, gc, image, sourceX, sourceY, x, y, width, height, sendEvent);
	Count();
	return result;
}

/* xcb's void cookie is a struct of one unsigned int, returned in a
 * register like the int it is declared as here. */
typedef struct {
	unsigned int sequence;
} Cookie;

typedef Cookie (*XcbShmPutImage)(void*, uint32_t, uint32_t, uint16_t, uint16_t, uint16_t,
	uint16_t, uint16_t, uint16_t, int16_t, int16_t, uint8_t, uint8_t, uint8_t, uint32_t, uint32_t);

Cookie
xcb_shm_put_image(void* connection, uint32_t drawable, uint32_t gc, uint16_t totalWidth,
	uint16_t totalHeight, uint16_t sourceX, uint16_t sourceY, uint16_t sourceWidth,
	uint16_t sourceHeight, int16_t x, int16_t y, uint8_t depth, uint8_t format, uint8_t sendEvent,
	uint32_t segment, uint32_t offset)
{
	REAL("xcb_shm_put_image", XcbShmPutImage);
	Cookie result = real(connection, drawable, gc, totalWidth, totalHeight, sourceX, sourceY,
		sourceWidth, sourceHeight, x, y, depth, format, sendEvent, segment, offset);
	Count();
	return result;
}

typedef Cookie (*XcbPutImage)(void*, uint8_t, uint32_t, uint32_t, uint16_t, uint16_t, int16_t,
	int16_t, uint8_t, uint8_t, uint32_t, const uint8_t*);

Cookie
xcb_put_image(void* connection, uint8_t format, uint32_t drawable, uint32_t gc, uint16_t width,
	uint16_t height, int16_t x, int16_t y, uint8_t leftPad, uint8_t depth, uint32_t length,
	const uint8_t* data)
{
	REAL("xcb_put_image", XcbPutImage);
	Cookie result
		= real(connection, format, drawable, gc, width, height, x, y, leftPad, depth, length, data);
	Count();
	return result;
}
