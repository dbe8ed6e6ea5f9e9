// stb_image's implementation, for decoding the generated PNG files in the tests.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
