# The definitions, drops and WH row statements of an unkeyed TRANSIENT_LOCAL history without
# required subscriptions (table suffix 050M30D000000100000020000082): at most 102400 samples, one
# encapsulation of 256 bytes, 64 bytes of protocol parameters, no crypto tokens.
#
# First the texts: `<name> <dialects> "<text>"`, the dialects "*" (all six) or a comma-separated
# list among timesten112, timesten121, mysql, sqlite, postgresql, other (blanks inside the quotes
# belong to the text). Then the cases: a line "-- title", then the names of the statements the
# history sends, in order; a dialect without a text of that name sends nothing there.
WH timesten112 "CREATE TABLE WH (id CHAR(28),last_available_sn TT_BIGINT NOT NULL,last_source_timestamp TT_BIGINT NOT NULL,crypto_tokens_length TT_INT, crypto_tokens BLOB,source_dst_order_kind TT_INT NOT NULL,source_dst_order_scope TT_INT NOT NULL,primary key (id))"
WH timesten121,mysql,sqlite,other "CREATE TABLE WH (id CHAR(28),last_available_sn BIGINT NOT NULL,last_source_timestamp BIGINT NOT NULL,crypto_tokens_length INT, crypto_tokens BLOB,source_dst_order_kind INT NOT NULL,source_dst_order_scope INT NOT NULL,primary key (id))"
WH postgresql "CREATE TABLE WH (id CHAR(28),last_available_sn BIGINT NOT NULL,last_source_timestamp BIGINT NOT NULL,crypto_tokens_length INT, crypto_tokens BYTEA,source_dst_order_kind INT NOT NULL,source_dst_order_scope INT NOT NULL,primary key (id))"
INSERT_WH * "INSERT INTO WH VALUES ('050M30D000000100000020000082',0,0,?,?,?,?)"
WS timesten112 "CREATE TABLE WS050M30D000000100000020000082 (sn TT_BIGINT NOT NULL,set_first_sn TT_BIGINT NOT NULL,virtual_sn TT_BIGINT NOT NULL,virtual_guid BINARY(16) NOT NULL,source_timestamp TT_BIGINT NOT NULL,writer_timestamp TT_BIGINT NOT NULL,deadline TT_BIGINT NOT NULL,flags TT_TINYINT NOT NULL,user_data_0 VARBINARY(256),protocol_parameters VARBINARY(64),signature_offset TT_INT NOT NULL,bitmap TT_INT NOT NULL,kind TT_TINYINT NOT NULL,sample_state TT_TINYINT NOT NULL, priority TT_INT, status_info_flags TT_INT,source_guid BINARY(16),related_source_guid BINARY(16),related_reader_guid BINARY(16),is_appack TT_TINYINT NOT NULL,is_durack TT_TINYINT NOT NULL,primary key (sn))  UNIQUE HASH ON (sn) PAGES =80 "
WS timesten121 "CREATE TABLE WS050M30D000000100000020000082 (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid BINARY(16),source_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags TINYINT NOT NULL,user_data_0 VARBINARY(256),protocol_parameters VARBINARY(64),signature_offset INT NOT NULL,bitmap INT NOT NULL,kind TINYINT NOT NULL,sample_state TINYINT NOT NULL, priority INT NOT NULL, status_info_flags INT NOT NULL,source_guid BINARY(16),related_source_guid BINARY(16),related_reader_guid BINARY(16),is_appack TINYINT NOT NULL,is_durack TINYINT NOT NULL,primary key (sn))  UNIQUE HASH ON (sn) PAGES =80 "
WS mysql,sqlite,other "CREATE TABLE WS050M30D000000100000020000082 (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid BINARY(16),source_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags TINYINT NOT NULL,user_data_0 VARBINARY(256),protocol_parameters VARBINARY(64),signature_offset INT NOT NULL,bitmap INT NOT NULL,kind TINYINT NOT NULL,sample_state TINYINT NOT NULL, priority INT NOT NULL, status_info_flags INT NOT NULL,source_guid BINARY(16),related_source_guid BINARY(16),related_reader_guid BINARY(16),is_appack TINYINT NOT NULL,is_durack TINYINT NOT NULL,primary key (sn)) "
WS postgresql "CREATE TABLE WS050M30D000000100000020000082 (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid BYTEA,source_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags SMALLINT NOT NULL,user_data_0 BYTEA,protocol_parameters BYTEA,signature_offset INT NOT NULL,bitmap INT NOT NULL,kind SMALLINT NOT NULL,sample_state SMALLINT NOT NULL, priority INT,status_info_flags INT,source_guid BYTEA,related_source_guid BYTEA,related_reader_guid BYTEA,is_appack SMALLINT NOT NULL,is_durack SMALLINT NOT NULL,primary key (sn)) "
I1 timesten112,timesten121,mysql,sqlite "CREATE INDEX I1050M30D000000100000020000082 ON WS050M30D000000100000020000082 (sample_state) "
I1 postgresql "CREATE INDEX IF NOT EXISTS I1050M30D000000100000020000082 ON WS050M30D000000100000020000082 (sample_state) "
I4 timesten112,timesten121,mysql,sqlite "CREATE INDEX I4050M30D000000100000020000082 ON WS050M30D000000100000020000082 (virtual_guid, virtual_sn) "
I4 postgresql "CREATE INDEX IF NOT EXISTS I4050M30D000000100000020000082 ON WS050M30D000000100000020000082 (virtual_guid, virtual_sn) "
I6 timesten112,timesten121,mysql,sqlite "CREATE INDEX I6050M30D000000100000020000082 ON WS050M30D000000100000020000082 (is_appack,is_durack,sample_state) "
I6 postgresql "CREATE INDEX IF NOT EXISTS I6050M30D000000100000020000082 ON WS050M30D000000100000020000082 (is_appack,is_durack,sample_state) "
DROP_DS * "DROP TABLE DS050M30D000000100000020000082"
DROP_WS * "DROP TABLE WS050M30D000000100000020000082"
DELETE_WH * "DELETE FROM WH WHERE id='050M30D000000100000020000082'"
RESET_WH * "UPDATE WH SET last_available_sn=0,last_source_timestamp=0,crypto_tokens_length=?,crypto_tokens=?,source_dst_order_kind=?,source_dst_order_scope=? WHERE id='050M30D000000100000020000082'"
CHECK_WS * "SELECT instance_key_hash FROM WS050M30D000000100000020000082"
-- a new history
WH INSERT_WH WS I1 I4 I6 DROP_DS
-- its tables and WH row dropped
DROP_WS DELETE_WH
-- a history over stored tables and WH row, restore 0
WH INSERT_WH RESET_WH WS DROP_WS WS I1 I4 I6 DROP_DS
-- a history over stored tables and WH row, restore 1
WH INSERT_WH WS CHECK_WS I1 I4 I6 DROP_DS
