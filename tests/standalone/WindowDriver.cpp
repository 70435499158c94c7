// A tiny X client that drives a program's window the way a person would, for the standalone
// smoke test:
//
//     tinder_window_driver atoms                     creates the atoms a window manager would
//     tinder_window_driver wait  <title> <seconds>   prints the id of the shown window so titled
//     tinder_window_driver shot  <id> <file.png> <seconds>   saves what the window shows
//     tinder_window_driver close <id>                asks the window to close (WM_DELETE_WINDOW)
//
// Exits non-zero with a message when the window does not turn up or cannot be captured in time.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

std::string readTextProperty (Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty (display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                            &remaining, &data) == Success
        && data != nullptr && format == 8)
        text.assign (reinterpret_cast<const char*> (data), count);
    if (data != nullptr)
        XFree (data);
    return text;
}

// The title as a window manager would read it: the EWMH name when set, else WM_NAME in whatever
// encoding the program chose (toolkits often store UTF-8 there, which XFetchName refuses).
std::string windowTitle (Display* display, Window window)
{
    auto title = readTextProperty (display, window, XInternAtom (display, "_NET_WM_NAME", False));
    if (title.empty())
        title = readTextProperty (display, window, XA_WM_NAME);
    return title;
}

// Depth-first over the tree: without a window manager a program's windows are children of the
// root, with one they sit inside its frames.
std::optional<Window> findShownWindow (Display* display, Window parent, const std::string& title)
{
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (! XQueryTree (display, parent, &root, &parentOut, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && ! found; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) && attributes.map_state == IsViewable
            && windowTitle (display, children[i]) == title)
            found = children[i];
        else
            found = findShownWindow (display, children[i], title);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

int waitForWindow (Display* display, const std::string& title, double seconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double> (seconds);
    while (Clock::now() < deadline)
    {
        if (const auto window = findShownWindow (display, DefaultRootWindow (display), title))
        {
            std::printf ("0x%lx\n", *window);
            return 0;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    std::fprintf (stderr, "no window titled \"%s\" was shown within %.0f s\n", title.c_str(), seconds);
    return 1;
}

int channelShift (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

bool writePng (const std::string& path, int width, int height, const std::vector<unsigned char>& rgb)
{
    FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;
    bool ok = png != nullptr && info != nullptr && setjmp (png_jmpbuf (png)) == 0;
    if (ok)
    {
        png_init_io (png, file);
        png_set_IHDR (png, info, static_cast<png_uint_32> (width), static_cast<png_uint_32> (height), 8, PNG_COLOR_TYPE_RGB,
                      PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info (png, info);
        for (int y = 0; y < height; ++y)
            png_write_row (png, rgb.data() + static_cast<std::size_t> (y) * static_cast<std::size_t> (width) * 3);
        png_write_end (png, nullptr);
    }
    png_destroy_write_struct (&png, &info);
    std::fclose (file);
    return ok;
}

// Captures the window once it is painted and settled: more than a few colours (a window that is
// mapped but not yet painted is one flat colour) and the same pixels in two captures in a row.
int screenshot (Display* display, Window window, const std::string& path, double seconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double> (seconds);
    std::vector<unsigned char> previous;
    while (Clock::now() < deadline)
    {
        XWindowAttributes attributes {};
        if (! XGetWindowAttributes (display, window, &attributes))
            break;
        const int width = attributes.width, height = attributes.height;
        if (XImage* image = XGetImage (display, window, 0, 0, static_cast<unsigned> (width), static_cast<unsigned> (height), AllPlanes, ZPixmap))
        {
            const int rShift = channelShift (image->red_mask), gShift = channelShift (image->green_mask), bShift = channelShift (image->blue_mask);
            std::vector<unsigned char> rgb (static_cast<std::size_t> (width) * static_cast<std::size_t> (height) * 3);
            std::set<unsigned long> colours;
            std::size_t i = 0;
            for (int y = 0; y < height; ++y)
            {
                for (int x = 0; x < width; ++x)
                {
                    const unsigned long pixel = XGetPixel (image, x, y);
                    if (colours.size() < 16)
                        colours.insert (pixel);
                    rgb[i++] = static_cast<unsigned char> ((pixel & image->red_mask) >> rShift);
                    rgb[i++] = static_cast<unsigned char> ((pixel & image->green_mask) >> gShift);
                    rgb[i++] = static_cast<unsigned char> ((pixel & image->blue_mask) >> bShift);
                }
            }
            XDestroyImage (image);
            if (colours.size() > 8 && rgb == previous)
            {
                if (writePng (path, width, height, rgb))
                    return 0;
                std::fprintf (stderr, "could not write %s\n", path.c_str());
                return 1;
            }
            previous = std::move (rgb);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    }
    std::fprintf (stderr, "window 0x%lx showed nothing painted within %.0f s\n", window, seconds);
    return 1;
}

int closeWindow (Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
    return 0;
}

// A program that starts on a bare X server finds no WM_PROTOCOLS or WM_DELETE_WINDOW atoms (a
// window manager creates them), and JUCE then never recognises the close request. Atoms live as
// long as the server, so creating them once before the program starts is enough.
int createWindowManagerAtoms (Display* display)
{
    for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE", "WM_CHANGE_STATE" })
        XInternAtom (display, name, False);
    XSync (display, False);
    return 0;
}

int usage()
{
    std::fprintf (stderr, "usage: tinder_window_driver atoms | wait <title> <seconds> | shot <id> <file.png> <seconds> | close <id>\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return usage();
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "cannot open the display\n");
        return 1;
    }

    const std::string command = argv[1];
    int result = 2;
    if (command == "atoms" && argc == 2)
        result = createWindowManagerAtoms (display);
    else if (command == "wait" && argc == 4)
        result = waitForWindow (display, argv[2], std::atof (argv[3]));
    else if (command == "shot" && argc == 5)
        result = screenshot (display, std::strtoul (argv[2], nullptr, 0), argv[3], std::atof (argv[4]));
    else if (command == "close" && argc == 3)
        result = closeWindow (display, std::strtoul (argv[2], nullptr, 0));
    else
        usage();

    XCloseDisplay (display);
    return result;
}
