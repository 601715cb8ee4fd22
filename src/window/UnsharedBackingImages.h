#pragma once

namespace quellmoor::window {

// Qt's X11 backing store shares its image with the X server, and before each paint into a
// part the server may still be reading from it makes a round trip to the server: the running
// clock's repaint then woke the program twice a second more, the drawing thread waiting for
// the reply and Qt's X event thread reading it. The windows repaint a label's worth of pixels
// a second, which cost less sent through the socket, and nothing comes back for them.
//
// The choice is read once, when the QApplication connects to the display, from the
// environment: held from before the application is made until end(), so that programs the
// window starts (the text editor) inherit the user's environment as it was. A choice of the
// user's own is left as it is.
class UnsharedBackingImages {
public:
    UnsharedBackingImages();
    ~UnsharedBackingImages();
    UnsharedBackingImages(const UnsharedBackingImages&) = delete;
    UnsharedBackingImages& operator=(const UnsharedBackingImages&) = delete;

    // Once the QApplication exists; later calls do nothing.
    void end();

private:
    bool setHere_ = false;
};

} // namespace quellmoor::window
