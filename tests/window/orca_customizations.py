# The screen reader's settings for a test session, copied to $XDG_DATA_HOME/orca as
# orca-customizations.py: speech into the log (orca_speech_log.py, in the same folder), no
# braille device, no sound, the desktop keyboard layout.
import orca.settings as settings

settings.speechServerFactory = "orca_speech_log"
settings.speechFactoryModules = ["orca_speech_log"]
settings.speechServerInfo = None
settings.enableSpeech = True
settings.enableBraille = False
settings.enableSound = False
settings.enableTutorialMessages = False
settings.keyboardLayout = settings.GENERAL_KEYBOARD_LAYOUT_DESKTOP
settings.orcaModifierKeys = settings.DESKTOP_MODIFIER_KEYS
settings.enableKeyEcho = True

# Orca writes its debug log through a buffer: a test waits for the log to stop growing, so each
# line goes out as it is written.
import orca.debug as debug

if debug.debugFile is not None:
    debug.debugFile.reconfigure(line_buffering=True)
