WScript.Echo "demo stand-in"
