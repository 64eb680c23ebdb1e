# Lays the packaged fonts out under the built-in font names of the text overlays, in OUT/fonts:
#   cmake -DOUT=<resources folder> -P CopyFonts.cmake
# Roboto (fonts-roboto) stands in for the sixteen sans faces and for Roboto Bold, DejaVu Sans Mono
# (fonts-dejavu-core) for the monospaced face.
set(roboto /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF)
set(dejavu /usr/share/fonts/truetype/dejavu)
set(fonts
    Aileron-Black.otf ${roboto}/Roboto-Black.ttf
    Aileron-BlackItalic.otf ${roboto}/Roboto-BlackItalic.ttf
    Aileron-Bold.otf ${roboto}/Roboto-Bold.ttf
    Aileron-BoldItalic.otf ${roboto}/Roboto-BoldItalic.ttf
    Aileron-Heavy.otf ${roboto}/Roboto-Black.ttf
    Aileron-HeavyItalic.otf ${roboto}/Roboto-BlackItalic.ttf
    Aileron-Regular.otf ${roboto}/Roboto-Regular.ttf
    Aileron-Italic.otf ${roboto}/Roboto-Italic.ttf
    Aileron-Light.otf ${roboto}/Roboto-Light.ttf
    Aileron-LightItalic.otf ${roboto}/Roboto-LightItalic.ttf
    Aileron-SemiBold.otf ${roboto}/Roboto-Medium.ttf
    Aileron-SemiBoldItalic.otf ${roboto}/Roboto-MediumItalic.ttf
    Aileron-Thin.otf ${roboto}/Roboto-Thin.ttf
    Aileron-ThinItalic.otf ${roboto}/Roboto-ThinItalic.ttf
    Aileron-UltraLight.otf ${roboto}/Roboto-Thin.ttf
    Aileron-UltraLightItalic.otf ${roboto}/Roboto-ThinItalic.ttf
    Roboto-Bold.ttf ${roboto}/Roboto-Bold.ttf
    SourceCodePro-Regular.ttf ${dejavu}/DejaVuSansMono.ttf)

if(NOT OUT)
    message(FATAL_ERROR "CopyFonts.cmake needs -DOUT=<resources folder>")
endif()
file(MAKE_DIRECTORY "${OUT}/fonts")
list(LENGTH fonts count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET fonts ${i} name)
    list(GET fonts ${j} source)
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "font ${source} is missing: run scripts/install-deps.sh")
    endif()
    file(COPY_FILE "${source}" "${OUT}/fonts/${name}")
endforeach()
