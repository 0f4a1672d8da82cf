// stand-in for a token stealer: it does nothing
module.exports = {};
