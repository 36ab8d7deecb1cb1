# The definitions, drops and WH row statements of a keyed VOLATILE history with application
# acknowledgement and required subscriptions (table suffix 00G40O402GC1O8000000A00000E2): unlimited
# samples, at most 100000 instances, encapsulations 0, 1 and 7 (data 4000, 0 and 300 bytes stored
# in at most 1000, keys 64, 0 and 16 bytes), 512 bytes of protocol parameters, crypto tokens.
#
# First the texts: `<name> <dialects> "<text>"`, the dialects "*" (all six) or a comma-separated
# list among timesten112, timesten121, mysql, sqlite, postgresql, other (blanks inside the quotes
# belong to the text). Then the cases: a line "-- title", then the names of the statements the
# history sends, in order; a dialect without a text of that name sends nothing there.
WH timesten112 "CREATE TABLE WH (id CHAR(28),last_available_sn TT_BIGINT NOT NULL,last_source_timestamp TT_BIGINT NOT NULL,crypto_tokens_length TT_INT, crypto_tokens BLOB,source_dst_order_kind TT_INT NOT NULL,source_dst_order_scope TT_INT NOT NULL,primary key (id))"
WH timesten121,mysql,sqlite,other "CREATE TABLE WH (id CHAR(28),last_available_sn BIGINT NOT NULL,last_source_timestamp BIGINT NOT NULL,crypto_tokens_length INT, crypto_tokens BLOB,source_dst_order_kind INT NOT NULL,source_dst_order_scope INT NOT NULL,primary key (id))"
WH postgresql "CREATE TABLE WH (id CHAR(28),last_available_sn BIGINT NOT NULL,last_source_timestamp BIGINT NOT NULL,crypto_tokens_length INT, crypto_tokens BYTEA,source_dst_order_kind INT NOT NULL,source_dst_order_scope INT NOT NULL,primary key (id))"
INSERT_WH * "INSERT INTO WH VALUES ('00G40O402GC1O8000000A00000E2',0,0,?,?,?,?)"
WI timesten112 "CREATE TABLE WI00G40O402GC1O8000000A00000E2 (instance_key_hash BINARY(20) NOT NULL,registered TT_INT NOT NULL,disposed TT_TINYINT NOT NULL,key_data_0 VARBINARY(64),key_data_7 VARBINARY(16),next_deadline TT_BIGINT NOT NULL,dispose TT_BIGINT NOT NULL,alive TT_BIGINT NOT NULL,lastSourceTimestamp TT_BIGINT NOT NULL,primary key (instance_key_hash))  UNIQUE HASH ON (instance_key_hash) PAGES =390 "
WI timesten121 "CREATE TABLE WI00G40O402GC1O8000000A00000E2 (instance_key_hash BINARY(20) NOT NULL,registered INT NOT NULL,disposed TINYINT NOT NULL,key_data_0 VARBINARY(64),key_data_7 VARBINARY(16),next_deadline BIGINT NOT NULL,dispose BIGINT NOT NULL,alive BIGINT NOT NULL,lastSourceTimestamp BIGINT NOT NULL,primary key (instance_key_hash))  UNIQUE HASH ON (instance_key_hash) PAGES =390 "
WI mysql "CREATE TABLE WI00G40O402GC1O8000000A00000E2 (instance_key_hash VARBINARY(20) NOT NULL,registered INT NOT NULL,disposed TINYINT NOT NULL,key_data_0 VARBINARY(64),key_data_7 VARBINARY(16),next_deadline BIGINT NOT NULL,dispose BIGINT NOT NULL,alive BIGINT NOT NULL,lastSourceTimestamp BIGINT NOT NULL,primary key (instance_key_hash)) "
WI sqlite,other "CREATE TABLE WI00G40O402GC1O8000000A00000E2 (instance_key_hash BINARY(20) NOT NULL,registered INT NOT NULL,disposed TINYINT NOT NULL,key_data_0 VARBINARY(64),key_data_7 VARBINARY(16),next_deadline BIGINT NOT NULL,dispose BIGINT NOT NULL,alive BIGINT NOT NULL,lastSourceTimestamp BIGINT NOT NULL,primary key (instance_key_hash)) "
WI postgresql "CREATE TABLE WI00G40O402GC1O8000000A00000E2 (instance_key_hash BYTEA NOT NULL,registered INT NOT NULL,disposed SMALLINT NOT NULL,key_data_0 BYTEA,key_data_7 BYTEA,next_deadline BIGINT NOT NULL,dispose BIGINT NOT NULL,alive BIGINT NOT NULL,lastSourceTimestamp BIGINT NOT NULL,primary key (instance_key_hash)) "
I3 timesten112,timesten121,mysql,sqlite "CREATE INDEX I300G40O402GC1O8000000A00000E2 ON WI00G40O402GC1O8000000A00000E2 (registered) "
I3 postgresql "CREATE INDEX IF NOT EXISTS I300G40O402GC1O8000000A00000E2 ON WI00G40O402GC1O8000000A00000E2 (registered) "
WS timesten112 "CREATE TABLE WS00G40O402GC1O8000000A00000E2 (sn TT_BIGINT NOT NULL,set_first_sn TT_BIGINT NOT NULL,virtual_sn TT_BIGINT NOT NULL,virtual_guid BINARY(16) NOT NULL,instance_key_hash BINARY(20) NOT NULL,source_timestamp TT_BIGINT NOT NULL,writer_timestamp TT_BIGINT NOT NULL,deadline TT_BIGINT NOT NULL,flags TT_TINYINT NOT NULL,user_data_0 VARBINARY(1000),user_data_7 VARBINARY(300),protocol_parameters VARBINARY(512),signature_offset TT_INT NOT NULL,bitmap TT_INT NOT NULL,kind TT_TINYINT NOT NULL,sample_state TT_TINYINT NOT NULL, priority TT_INT, status_info_flags TT_INT,source_guid BINARY(16),related_source_guid BINARY(16),related_reader_guid BINARY(16),is_appack TT_TINYINT NOT NULL,is_durack TT_TINYINT NOT NULL,primary key (sn))  UNIQUE HASH ON (sn) PAGES =7812 "
WS timesten121 "CREATE TABLE WS00G40O402GC1O8000000A00000E2 (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid BINARY(16),instance_key_hash BINARY(20) NOT NULL,source_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags TINYINT NOT NULL,user_data_0 VARBINARY(1000),user_data_7 VARBINARY(300),protocol_parameters VARBINARY(512),signature_offset INT NOT NULL,bitmap INT NOT NULL,kind TINYINT NOT NULL,sample_state TINYINT NOT NULL, priority INT NOT NULL, status_info_flags INT NOT NULL,source_guid BINARY(16),related_source_guid BINARY(16),related_reader_guid BINARY(16),is_appack TINYINT NOT NULL,is_durack TINYINT NOT NULL,primary key (sn))  UNIQUE HASH ON (sn) PAGES =7812 "
WS mysql,sqlite,other "CREATE TABLE WS00G40O402GC1O8000000A00000E2 (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid BINARY(16),instance_key_hash BINARY(20) NOT NULL,source_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags TINYINT NOT NULL,user_data_0 VARBINARY(1000),user_data_7 VARBINARY(300),protocol_parameters VARBINARY(512),signature_offset INT NOT NULL,bitmap INT NOT NULL,kind TINYINT NOT NULL,sample_state TINYINT NOT NULL, priority INT NOT NULL, status_info_flags INT NOT NULL,source_guid BINARY(16),related_source_guid BINARY(16),related_reader_guid BINARY(16),is_appack TINYINT NOT NULL,is_durack TINYINT NOT NULL,primary key (sn)) "
WS postgresql "CREATE TABLE WS00G40O402GC1O8000000A00000E2 (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid BYTEA,instance_key_hash BYTEA NOT NULL,source_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags SMALLINT NOT NULL,user_data_0 BYTEA,user_data_7 BYTEA,protocol_parameters BYTEA,signature_offset INT NOT NULL,bitmap INT NOT NULL,kind SMALLINT NOT NULL,sample_state SMALLINT NOT NULL, priority INT,status_info_flags INT,source_guid BYTEA,related_source_guid BYTEA,related_reader_guid BYTEA,is_appack SMALLINT NOT NULL,is_durack SMALLINT NOT NULL,primary key (sn)) "
I1 timesten112,timesten121,mysql,sqlite "CREATE INDEX I100G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (sample_state) "
I1 postgresql "CREATE INDEX IF NOT EXISTS I100G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (sample_state) "
I2 timesten112,timesten121,mysql,sqlite "CREATE INDEX I200G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (instance_key_hash) "
I2 postgresql "CREATE INDEX IF NOT EXISTS I200G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (instance_key_hash) "
I4 timesten112,timesten121,mysql,sqlite "CREATE INDEX I400G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (virtual_guid, virtual_sn) "
I4 postgresql "CREATE INDEX IF NOT EXISTS I400G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (virtual_guid, virtual_sn) "
I6 timesten112,timesten121,mysql,sqlite "CREATE INDEX I600G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (is_appack,is_durack,sample_state) "
I6 postgresql "CREATE INDEX IF NOT EXISTS I600G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (is_appack,is_durack,sample_state) "
DS timesten112 "CREATE TABLE DS00G40O402GC1O8000000A00000E2 (ds_name TT_VARCHAR(256),dw_virtual_guid BINARY(16),last_proto_ack_sn TT_BIGINT,ack_sn_interval_list VARBINARY(16384),primary key (ds_name, dw_virtual_guid))"
DS timesten121,mysql,sqlite,other "CREATE TABLE DS00G40O402GC1O8000000A00000E2 (ds_name VARCHAR(256),dw_virtual_guid BINARY(16),last_proto_ack_sn BIGINT,ack_sn_interval_list VARBINARY(16384),primary key (ds_name, dw_virtual_guid))"
DS postgresql "CREATE TABLE DS00G40O402GC1O8000000A00000E2 (ds_name VARCHAR(256),dw_virtual_guid BYTEA,last_proto_ack_sn BIGINT,ack_sn_interval_list BYTEA,primary key (ds_name, dw_virtual_guid))"
DROP_WI * "DROP TABLE WI00G40O402GC1O8000000A00000E2"
DROP_WS * "DROP TABLE WS00G40O402GC1O8000000A00000E2"
DROP_DS * "DROP TABLE DS00G40O402GC1O8000000A00000E2"
DELETE_WH * "DELETE FROM WH WHERE id='00G40O402GC1O8000000A00000E2'"
RESET_WH * "UPDATE WH SET last_available_sn=0,last_source_timestamp=0,crypto_tokens_length=?,crypto_tokens=?,source_dst_order_kind=?,source_dst_order_scope=? WHERE id='00G40O402GC1O8000000A00000E2'"
CHECK_WS * "SELECT instance_key_hash FROM WS00G40O402GC1O8000000A00000E2"
-- a new history
WH INSERT_WH WI I3 WS I1 I2 I4 I6 DS
-- its tables and WH row dropped
DROP_WI DROP_WS DROP_DS DELETE_WH
-- a history over stored tables and WH row, restore 0
WH INSERT_WH RESET_WH WI DROP_WI WI I3 WS DROP_WS WS I1 I2 I4 I6 DS DROP_DS DS
-- a history over stored tables and WH row, restore 1
WH INSERT_WH WI I3 WS CHECK_WS I1 I2 I4 I6 DS
