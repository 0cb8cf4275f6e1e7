// zelk-gallery: the window system's gallery as a picture or live (--help describes it).
#include "tools/gallery/Gallery.h"

int main(int argc, char** argv)
{
    return gallery::Run(argc, argv);
}
