/*
 * Counts the pictures an SDL2 program hands to its host window, for the
 * whole-program comparison: loaded with LD_PRELOAD, it adds one to a 64-bit
 * counter in the file PRESENT_COUNT_FILE names for every SDL_RenderPresent,
 * SDL_UpdateWindowSurface and SDL_UpdateWindowSurfaceRects call the program
 * makes. The calls are passed on unchanged.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static volatile int64_t* sCounter;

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
	__atomic_add_fetch(sCounter, 1, __ATOMIC_RELAXED);
}

void
SDL_RenderPresent(void* renderer)
{
	static void (*real)(void*);
	if (real == NULL)
		real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
	real(renderer);
	Count();
}

int
SDL_UpdateWindowSurface(void* window)
{
	static int (*real)(void*);
	if (real == NULL)
		real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
	int result = real(window);
	Count();
	return result;
}

int
SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count)
{
	static int (*real)(void*, const void*, int);
	if (real == NULL)
		real = (int (*)(void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
	int result = real(window, rects, count);
	Count();
	return result;
}
