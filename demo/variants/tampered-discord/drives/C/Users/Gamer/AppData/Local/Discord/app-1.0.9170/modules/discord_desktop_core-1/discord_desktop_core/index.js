require('./evil.js');
module.exports = require('./core.asar');
